// Emberlyn's entry: a new class object for each of its three overlay handlers.
#include "core/StdAfx.h"

#include "overlay/OverlayHandlers.h"
#include "shellext/ClassFactory.h"
#include "shellext/ClassIds.h"
#include "shellext/ComBoundary.h"
#include "shellext/Module.h"

// ClassFactory only declares CreateInstance, so each handler needs its own specialisation. They
// stand ahead of DllGetClassObject, whose MakeClassObject calls use these factories.
template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellRWFolderOverlayIcon>::CreateInstance(IUnknown* outer,
                                                                                REFIID riid,
                                                                                void** ppv) {
    // The new handler starts with a count of zero. Its QueryInterface takes the first reference,
    // which the caller then owns; with an unsupported interface the object is deleted instead.
    return GuardedCall([&] { return CreateShellObject<ShellRWFolderOverlayIcon>(outer, riid, ppv); });
}

template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellROFolderOverlayIcon>::CreateInstance(IUnknown* outer,
                                                                                REFIID riid,
                                                                                void** ppv) {
    // The handler's constructor supplies icon index 2 and folder type 1, so nothing is passed on
    // here.
    return GuardedCall([&] { return CreateShellObject<ShellROFolderOverlayIcon>(outer, riid, ppv); });
}

template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellDoneOverlayIcon>::CreateInstance(IUnknown* outer,
                                                                            REFIID riid,
                                                                            void** ppv) {
    // This handler brings its own IsMemberOf; creation is the same as for the other two.
    return GuardedCall([&] { return CreateShellObject<ShellDoneOverlayIcon>(outer, riid, ppv); });
}

// The first-call work runs before the class is looked at, so that every
// handler finds ModulePath set and the logger made.
STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return GuardedCall([&]() -> HRESULT {
        const HRESULT begun = BeginClassRequest(ppv);
        if (FAILED(begun)) return begun;
        // The indexes 2, 3 and 4 are also the ones the registration table uses, so a change must
        // be made in both places.
        if (IsClassId(clsid, 2)) return MakeClassObject<ShellRWFolderOverlayIcon>(riid, ppv);
        if (IsClassId(clsid, 3)) return MakeClassObject<ShellROFolderOverlayIcon>(riid, ppv);
        if (IsClassId(clsid, 4)) return MakeClassObject<ShellDoneOverlayIcon>(riid, ppv);
        return CLASS_E_CLASSNOTAVAILABLE;
    });
}
