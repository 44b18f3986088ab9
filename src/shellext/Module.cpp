#include "shellext/Module.h"

#include <new>

#include "shellext/Log.h"
#include "util/ScopedLock.h"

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
