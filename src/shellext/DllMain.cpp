#include "core/StdAfx.h"

#include "shellext/Log.h"
#include "shellext/Module.h"

HMODULE ModuleInstance = nullptr;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        ModuleInstance = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        // The end mark goes out before the global objects are destroyed.
        DestroyLogger();
    }
    return TRUE;
}
