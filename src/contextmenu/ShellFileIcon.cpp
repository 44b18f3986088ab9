#include "contextmenu/ShellFileIcon.h"

#include <shellapi.h>

#include <string>

#include "contextmenu/IconCache.h"
#include "contextmenu/MenuSelection.h"
#include "contextmenu/PlaceholderIcon.h"
#include "shellext/ComBoundary.h"
#include "util/ScopedLock.h"

ShellFileIcon::~ShellFileIcon() {
    // Any object's end empties the cache, even while others live: no cached
    // bitmap may outlive the last GDI+ use, which goes right after this.
    const ScopedLock lock(&IconCacheLock);
    EmptyIconCache();
}

STDMETHODIMP ShellFileIcon::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IExtractIconW)) {
        *ppv = static_cast<IExtractIconW*>(this);
    } else if (IsEqualIID(riid, IID_IPersistFile)) {
        *ppv = static_cast<IPersistFile*>(this);
    } else {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ShellFileIcon::AddRef() { return ++refCount; }

STDMETHODIMP_(ULONG) ShellFileIcon::Release() {
    if (--refCount != 0) return refCount;
    delete this;
    return 0;
}

STDMETHODIMP ShellFileIcon::GetClassID(CLSID* classId) { return E_NOTIMPL; }
STDMETHODIMP ShellFileIcon::IsDirty() { return E_NOTIMPL; }
STDMETHODIMP ShellFileIcon::Save(LPCOLESTR fileName, BOOL remember) { return E_NOTIMPL; }
STDMETHODIMP ShellFileIcon::SaveCompleted(LPCOLESTR fileName) { return E_NOTIMPL; }
STDMETHODIMP ShellFileIcon::GetCurFile(LPOLESTR* fileName) { return E_NOTIMPL; }

STDMETHODIMP ShellFileIcon::Load(LPCOLESTR fileName, DWORD mode) {
    if (!fileName) return E_POINTER;
    lstrcpynW(filePath, fileName, MAX_PATH);
    return S_OK;
}

STDMETHODIMP ShellFileIcon::GetIconLocation(UINT flags, PWSTR iconFile, UINT cchMax, int* index, UINT* iconFlags) {
    if (!iconFlags) return E_POINTER;
    // No location: the shell calls Extract, for every display.
    *iconFlags = GIL_NOTFILENAME | GIL_DONTCACHE;
    return S_OK;
}

STDMETHODIMP ShellFileIcon::Extract(PCWSTR file, UINT iconIndex, HICON* largeIcon, HICON* smallIcon, UINT iconSize) {
    return GuardedCall([&]() -> HRESULT {
        if (!IsPlaceholderName(filePath)) return E_NOTIMPL;
        const std::wstring path(filePath);
        // The pixel sizes only tell whether one size or two are wanted: icons
        // come in the shell's jumbo and small sizes.
        ScopedIcon largeResult;
        ScopedIcon smallResult;
        if (LOWORD(iconSize) != HIWORD(iconSize)) {
            if (largeIcon) largeResult.reset(ComposePlaceholderIcon(path, true));
            if (smallIcon) smallResult.reset(ComposePlaceholderIcon(path, false));
        } else if (largeIcon) {
            largeResult.reset(ComposePlaceholderIcon(path, false));
            if (smallIcon && largeResult) smallResult.reset(DuplicateIcon(nullptr, largeResult.get()));
        } else if (smallIcon) {
            smallResult.reset(ComposePlaceholderIcon(path, false));
        }
        // Handed out only now, so that a failure on the way leaks nothing. A
        // null icon is still an answer.
        if (largeIcon) *largeIcon = largeResult.release();
        if (smallIcon) *smallIcon = smallResult.release();
        return S_OK;
    });
}

template <>
HRESULT STDMETHODCALLTYPE ClassFactory<ShellFileIcon>::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    return GuardedCall([&] { return CreateShellObject<ShellFileIcon>(outer, riid, ppv); });
}
