#include "shellext/Module.h"

#include <memory>
#include <new>

#include "core/RunOnce.h"
#include "shellext/Log.h"
#include "util/ScopedLock.h"

HMODULE ModuleInstance = nullptr;
std::wstring ModulePath;
bool ModuleStarted = false;

std::wstring ReadModuleFileName(HMODULE module) {
    wchar_t buffer[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, buffer, MAX_PATH);
    if (length == 0) return std::wstring();
    // A cut name is not NUL-terminated everywhere.
    buffer[MAX_PATH - 1] = L'\0';
    return std::wstring(buffer);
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
