// Explorer's part in a context menu: the shell's own data object for the
// selected items, a real popup menu with Explorer's items around the
// handler's, the menu read back as the user sees it, and the invocation of
// one item.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/StdAfx.h"

#include <shellapi.h>
#include <shlobj.h>

#include "core/ComPtr.h"
#include "e2e/HostReport.h"

namespace explorer {

struct PidlFree {
    void operator()(ITEMIDLIST* pidl) const { CoTaskMemFree(pidl); }
};
using PidlPtr = std::unique_ptr<ITEMIDLIST, PidlFree>;

// A storage medium from IDataObject::GetData, released at scope end.
class ScopedMedium {
public:
    ScopedMedium() = default;
    ~ScopedMedium() {
        if (medium_.tymed != TYMED_NULL) ReleaseStgMedium(&medium_);
    }
    ScopedMedium(const ScopedMedium&) = delete;
    ScopedMedium& operator=(const ScopedMedium&) = delete;

    STGMEDIUM* put() { return &medium_; }
    HGLOBAL global() const { return medium_.tymed == TYMED_HGLOBAL ? medium_.hGlobal : nullptr; }

private:
    STGMEDIUM medium_{};
};

// The selection as Explorer hands it to a handler: the parent folder and the
// data object that the folder itself makes for the selected children.
struct ShellSelection {
    PidlPtr folder;
    ComPtr<IDataObject> data;
    std::wstring failure;  // empty when the data object was made
};

inline ShellSelection SelectItems(const std::vector<std::wstring>& paths) {
    ShellSelection selection;
    std::vector<PidlPtr> items;
    for (const std::wstring& path : paths) {
        PIDLIST_ABSOLUTE pidl = nullptr;
        HRESULT hr = SHParseDisplayName(path.c_str(), nullptr, &pidl, 0, nullptr);
        if (FAILED(hr)) {
            selection.failure = L"SHParseDisplayName " + Hex(uint32_t(hr)) + L" for " + path;
            return selection;
        }
        items.emplace_back(pidl);
    }
    if (items.empty()) return selection;
    ComPtr<IShellFolder> parent;
    PCUITEMID_CHILD firstChild = nullptr;
    HRESULT hr = SHBindToParent(items[0].get(), IID_IShellFolder, parent.put_void(), &firstChild);
    if (FAILED(hr)) {
        selection.failure = L"SHBindToParent " + Hex(uint32_t(hr));
        return selection;
    }
    std::vector<PCUITEMID_CHILD> children;
    for (const PidlPtr& item : items) children.push_back(ILFindLastID(item.get()));
    selection.folder.reset(ILClone(items[0].get()));
    ILRemoveLastID(selection.folder.get());
    hr = parent->GetUIObjectOf(nullptr, UINT(children.size()), children.data(), IID_IDataObject,
                               nullptr, selection.data.put_void());
    if (FAILED(hr)) selection.failure = L"IShellFolder::GetUIObjectOf " + Hex(uint32_t(hr));
    return selection;
}

// The paths a data object carries as CF_HDROP.
inline std::vector<std::wstring> DroppedPaths(IDataObject* data) {
    std::vector<std::wstring> paths;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    ScopedMedium medium;
    if (FAILED(data->GetData(&format, medium.put())) || !medium.global()) return paths;
    HDROP drop = static_cast<HDROP>(medium.global());
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        wchar_t name[MAX_PATH] = {};
        DragQueryFileW(drop, i, name, MAX_PATH);
        paths.push_back(name);
    }
    return paths;
}

class ScopedMenu {
public:
    ScopedMenu() : menu_(CreatePopupMenu()) {}
    ~ScopedMenu() {
        if (menu_) DestroyMenu(menu_);
    }
    ScopedMenu(const ScopedMenu&) = delete;
    ScopedMenu& operator=(const ScopedMenu&) = delete;

    HMENU get() const { return menu_; }

private:
    HMENU menu_;
};

// Explorer's own items, between which the handler inserts its items.
constexpr UINT kOpenId = 1, kPropertiesId = 2;
constexpr UINT kHandlerIndex = 1;
constexpr UINT kFirstHandlerId = 0x100, kLastHandlerId = 0x7FFF;

inline void AddExplorerItems(HMENU menu) {
    InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, kOpenId, L"Open");
    InsertMenuW(menu, 1, MF_BYPOSITION | MF_STRING, kPropertiesId, L"Properties");
}

// One item as the user sees it.
struct ShownItem {
    UINT id = 0;
    std::wstring text;
    bool grayed = false;
    bool separator = false;
    HBITMAP bitmap = nullptr;
    BITMAP bitmapInfo{};
};

inline std::vector<ShownItem> ReadMenu(HMENU menu) {
    std::vector<ShownItem> items;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        wchar_t text[256] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_FTYPE | MIIM_BITMAP;
        info.dwTypeData = text;
        info.cch = 256;
        if (!GetMenuItemInfoW(menu, UINT(position), TRUE, &info)) continue;
        ShownItem item;
        item.id = info.wID;
        item.text = text;
        item.grayed = (info.fState & MFS_GRAYED) != 0;
        item.separator = (info.fType & MFT_SEPARATOR) != 0;
        item.bitmap = info.hbmpItem;
        if (item.bitmap) GetObjectW(item.bitmap, sizeof(item.bitmapInfo), &item.bitmapInfo);
        items.push_back(item);
    }
    return items;
}

inline bool MenuHasCheckOrBitmapStyle(HMENU menu) {
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    return GetMenuInfo(menu, &info) && (info.dwStyle & MNS_CHECKORBMP);
}

// The help text Explorer shows in its status bar for an item, asked for as
// wide text or as narrow text (UTF-8 bytes); an error in parentheses.
inline std::wstring HelpText(IContextMenu* menu, UINT offset) {
    wchar_t text[256] = {};
    HRESULT hr =
        menu->GetCommandString(offset, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(text), 256);
    return SUCCEEDED(hr) ? std::wstring(text) : L"(" + Hex(uint32_t(hr)) + L")";
}

inline std::string NarrowHelpText(IContextMenu* menu, UINT offset) {
    char text[256] = {};
    HRESULT hr = menu->GetCommandString(offset, GCS_HELPTEXTA, nullptr, text, 256);
    return SUCCEEDED(hr) ? std::string(text) : "(" + Utf8(Hex(uint32_t(hr))) + ")";
}

// The user picks the item with this offset from idCmdFirst.
inline HRESULT Invoke(IContextMenu* menu, UINT offset) {
    CMINVOKECOMMANDINFOEX info{};
    info.cbSize = sizeof(info);
    info.fMask = CMIC_MASK_UNICODE;
    info.lpVerb = MAKEINTRESOURCEA(offset);
    info.lpVerbW = MAKEINTRESOURCEW(offset);
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info));
}

}  // namespace explorer
