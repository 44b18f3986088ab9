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
    return GuardedCall([&]() -> HRESULT {
        // No menu before the texts of every menu are set; aggregation is
        // refused before that is tried.
        if (!outer && !PrepareContextMenuProcess()) {
            if (ppv) *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        return CreateShellObject<ShellContextMenu>(outer, riid, ppv);
    });
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    return GuardedCall([&]() -> HRESULT {
        const HRESULT begun = BeginClassRequest(ppv);
        if (FAILED(begun)) return begun;
        for (const ShellClass& shellClass : kShellClasses) {
            if (IsClassId(rclsid, shellClass.classIndex) ||
                IsClassId(rclsid, shellClass.registeredIndex)) {
                return shellClass.makeClassObject(riid, ppv);
            }
        }
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}
