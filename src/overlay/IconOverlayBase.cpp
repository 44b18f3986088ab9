/*
 * Implements the COM side shared by the overlay handlers: lifetime, membership, icon location and
 * priority. The values given to the constructor make the difference: folderType goes into the
 * membership test, iconIndex into the choice of the icon. An object starts with no references, so
 * its creator must obtain one through QueryInterface before any Release.
 */
#include "overlay/IconOverlayBase.h"

#include "overlay/OverlayDecisions.h"
#include "shellext/ComBoundary.h"
#include "shellext/Log.h"
#include "shellext/Module.h"

// The handlers are no RefCountedObject; re-reading the log switch is their own.
IconOverlayBase::IconOverlayBase(int32_t iconIndex, int32_t folderType)
    : iconIndex(iconIndex), folderType(folderType) {
    RefreshLogSwitch();
}

IconOverlayBase::~IconOverlayBase() { RefreshLogSwitch(); }

STDMETHODIMP IconOverlayBase::QueryInterface(REFIID riid, void** ppv) {
    return GuardedCall([&]() -> HRESULT {
        WriteLog(L"IconOverlayBase::QueryInterface");
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IShellIconOverlayIdentifier)) {
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IShellIconOverlayIdentifier*>(this);
        AddRef();
        return S_OK;
    });
}

STDMETHODIMP_(ULONG) IconOverlayBase::AddRef() { return ULONG(++refCount); }

STDMETHODIMP_(ULONG) IconOverlayBase::Release() {
    // The count is returned from here while the object still exists; after the delete no member
    // may be touched.
    if (--refCount != 0) return ULONG(refCount);
    delete this;
    return 0;
}

STDMETHODIMP IconOverlayBase::IsMemberOf(LPCWSTR path, DWORD) {
    return GuardedCall([&]() -> HRESULT {
        WriteLog(L"ShellFolderOverlayIcon %s", path);
        // A null path is tested as an empty one.
        const bool member = IsFolderOverlayMember(path ? path : L"", folderType);
        WriteLog(member ? L"OK" : L"FALSE");
        // S_FALSE is a success code that tells the shell to show no overlay.
        return member ? S_OK : S_FALSE;
    });
}

STDMETHODIMP IconOverlayBase::GetOverlayInfo(LPWSTR iconFile, int cchMax, int* index,
                                             DWORD* flags) {
    return GuardedCall([&]() -> HRESULT {
        if (!iconFile || !index || !flags) return E_POINTER;
        // CopyToBuffer needs room for at least the terminator, which it writes even when the text
        // does not fit.
        if (cchMax < 1) return E_INVALIDARG;
        const OverlayIconChoice choice = ChooseOverlayIcon(ModulePath, iconIndex);
        const HRESULT copied = CopyToBuffer(choice.file, iconFile, cchMax);
        if (FAILED(copied)) return copied;
        // Index and flags are set only after the copy succeeded, and the index only when the icon
        // comes from the library itself.
        if (choice.flags & ISIOI_ICONINDEX) *index = choice.index;
        *flags = choice.flags;
        return S_OK;
    });
}

STDMETHODIMP IconOverlayBase::GetPriority(int* priority) {
    // The shell takes 0 as the highest priority.
    if (!priority) return E_POINTER;
    *priority = 0;
    return S_OK;
}
