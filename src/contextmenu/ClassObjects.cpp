// The entry through which the shell obtains the shell objects of Corvalis.
#include "core/StdAfx.h"

#include "contextmenu/ShellContextMenu.h"
#include "contextmenu/ShellFileIcon.h"
#include "shellext/ClassFactory.h"
#include "shellext/ClassIds.h"
#include "shellext/ComBoundary.h"
#include "shellext/Module.h"

namespace {

// A shell class, asked for by either of its two class identifiers (the
// second is the registered one).
struct ShellClass {
    uint8_t classIndex;
    uint8_t registeredIndex;
    HRESULT (*makeClassObject)(REFIID riid, void** ppv);
};

const ShellClass kShellClasses[] = {
    {0, 5, MakeClassObject<ShellContextMenu>},
    {1, 6, MakeClassObject<ShellFileIcon>},
};

}  // namespace

template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellContextMenu>::CreateInstance(IUnknown* outer,
                                                                         REFIID riid, void** ppv) {
    return GuardedCall([&] { return CreateShellObject<ShellContextMenu>(outer, riid, ppv); });
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return GuardedCall([&]() -> HRESULT {
        // Before the identifier is looked at: any first request starts the module.
        StartModule();
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        for (const ShellClass& shellClass : kShellClasses) {
            if (IsClassId(rclsid, shellClass.classIndex) ||
                IsClassId(rclsid, shellClass.registeredIndex)) {
                return shellClass.makeClassObject(riid, ppv);
            }
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}
