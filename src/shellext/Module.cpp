#include "shellext/Module.h"

#include <algorithm>
#include <new>

#include "shellext/Log.h"
#include "util/ScopedLock.h"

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

bool RunFirstCallWork() noexcept {
    ModuleStarted = true;
    try {
        if (ModulePath.empty()) ModulePath = ReadModuleFileName(ModuleInstance);
    } catch (...) {
        // Without memory for the path the icon files are looked up beside nothing.
    }
    ScopedLock lock(&LogLock);
    // The constructor registers the logger; a failed allocation leaves logging off.
    if (!ActiveLogger) new (std::nothrow) ShellExtLogger();
    return true;
}

}  // namespace

void StartModule() {
    // Thread-safe one-time initialisation: concurrent callers wait for it.
    static const bool started = RunFirstCallWork();
    (void)started;
}
