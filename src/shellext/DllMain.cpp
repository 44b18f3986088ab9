// Linked into the two libraries only: test programs that link the frame have
// no entry of their own.
#include "core/StdAfx.h"

#include "shellext/ExceptionRuntime.h"
#include "shellext/Log.h"
#include "shellext/Module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ModuleInstance = instance;
        PrepareExceptionRuntime();
    } else if (reason == DLL_PROCESS_DETACH) {
        // The end mark goes out before the global objects are destroyed.
        DestroyLogger();
    }
    return TRUE;
}
