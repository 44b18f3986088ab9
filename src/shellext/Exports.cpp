// The exports of both libraries other than DllGetClassObject.
#include "core/StdAfx.h"

#include "shellext/ClassIds.h"
#include "shellext/ComBoundary.h"
#include "shellext/Registration.h"

// The command line has no effect.
STDAPI DllInstall(BOOL install, LPCWSTR commandLine) {
    return GuardedCall([install] {
        bool done = install ? InstallServer() : UninstallServer();
        return done ? S_OK : E_FAIL;
    });
}

// Registration goes through DllInstall only.
STDAPI DllRegisterServer() { return S_OK; }
STDAPI DllUnregisterServer() { return S_OK; }

STDAPI GetExtVersion(UINT32* version) {
    if (!version) return E_POINTER;
    *version = UINT32(ExtensionVersion.major);
    return S_OK;
}
