// Linked into the two libraries only: test programs that link the frame have
// no entry of their own.
#include "core/StdAfx.h"

#include "shellext/ExceptionRuntime.h"
#include "shellext/Log.h"
#include "shellext/Module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ModuleInstance = instance;
        // Never unloaded once loaded: the static runtime takes a thread-local
        // slot (winpthreads' thread key) and heap blocks (among them the
        // emergency exception pool) at each load and gives none of them back
        // at unload. Pinned, a library loaded again is the same image and
        // nothing is taken twice; COM never unloads it anyway (there is no
        // DllCanUnloadNow).
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&DllMain), &pinned);
        PrepareExceptionRuntime();
    } else if (reason == DLL_PROCESS_DETACH) {
        // The end mark goes out before the global objects are destroyed.
        DestroyLogger();
    }
    return TRUE;
}
