#include "shellext/Module.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/RunOnce.h"
#include "shellext/Log.h"
#include "util/ScopedLock.h"

HMODULE ModuleInstance = nullptr;
std::wstring ModulePath;
bool ModuleStarted = false;

std::wstring ReadModuleFileName(HMODULE module) { return ReadModuleFileName(module, &GetModuleFileNameW); }

std::wstring ReadModuleFileName(HMODULE module, ModuleFileNameFn read) {
    // The longest name the platform gives, its NUL not counted.
    constexpr DWORD kLongestName = 32767;
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = DWORD(name.size());
        const DWORD length = read(module, &name[0], size);
        if (length == 0) return std::wstring();
        if (length < size) {
            name.resize(length);
            return name;
        }
        // A name that fills the buffer has been cut (and may lack its NUL):
        // ask again with twice the room, up to room for the longest name.
        if (size > kLongestName) return std::wstring();
        name.resize(std::min<size_t>(size_t(size) * 2, kLongestName + 1));
    }
}

namespace {

INIT_ONCE moduleStart = INIT_ONCE_STATIC_INIT;

bool RunFirstCallWork() {
    std::wstring path = ModulePath.empty() ? ReadModuleFileName(ModuleInstance) : ModulePath;
    {
        ScopedLock lock(&LogLock);
        if (!ActiveLogger) {
            // A logger that could not make its names does not register itself.
            std::unique_ptr<ShellExtLogger> logger(new (std::nothrow) ShellExtLogger());
            if (!logger || ActiveLogger != logger.get()) return false;
            logger.release();
        }
    }
    ModulePath = std::move(path);
    ModuleStarted = true;
    return true;
}

}  // namespace

bool StartModule() { return RunOnce(moduleStart, RunFirstCallWork); }

HRESULT BeginClassRequest(void** ppv) {
    const bool started = StartModule();
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return started ? S_OK : E_OUTOFMEMORY;
}
