// The menu's three bitmaps: icon files beside the library take the place of
// its icon resources, drawn at the size of a menu check mark.
#include "contextmenu/ShellContextMenu.h"

#include <string>

#include "contextmenu/IconConversion.h"
#include "shellext/Module.h"

namespace {

struct MenuIcon {
    const wchar_t* fileName;
    WORD resourceId;
};

// By bitmap index.
const MenuIcon kMenuIcons[] = {
    {L"menu_sync.ico", 110},
    {L"menu_remove.ico", 108},
    {L"menu_destroy.ico", 109},
};

// The folder of the library's file: the text before its last '\'.
std::wstring ModuleFolder() {
    const size_t slash = ModulePath.rfind(L'\\');
    return slash == std::wstring::npos ? ModulePath : ModulePath.substr(0, slash);
}

ScopedIcon LoadMenuIcon(HMODULE module, const std::wstring& folder, const MenuIcon& icon, int cx,
                        int cy) {
    const std::wstring path = folder + L"\\" + icon.fileName;
    HANDLE loaded = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, cx, cy, LR_LOADFROMFILE);
    if (!loaded) {
        loaded = LoadImageW(module, MAKEINTRESOURCEW(icon.resourceId), IMAGE_ICON, cx, cy, 0);
    }
    return ScopedIcon(static_cast<HICON>(loaded));
}

// The icon scaled into a cx by cy bitmap over transparent black; null when
// the icon gives no bitmap.
ScopedBitmap MakeMenuBitmap(ScopedIcon icon, int cx, int cy) {
    BitmapPtr source(IconToBitmap(icon.get()));
    icon.reset();
    if (!source) return ScopedBitmap();
    BitmapPtr target = NewBitmap(cx, cy, source->GetPixelFormat());
    if (!target) return ScopedBitmap();
    {
        Gdiplus::Graphics graphics(target.get());
        graphics.DrawImage(source.get(), 0, 0, cx, cy);
    }
    source.reset();
    HBITMAP bitmap = nullptr;
    target->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &bitmap);
    return ScopedBitmap(bitmap);
}

}  // namespace

HMODULE GetOwnModuleHandle() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&GetOwnModuleHandle), &module)) {
        return nullptr;
    }
    return module;
}

void ShellContextMenu::LoadMenuBitmaps() {
    menuBitmaps.clear();
    menuBitmaps.resize(3);
    const int cx = GetSystemMetrics(SM_CXMENUCHECK);
    const int cy = GetSystemMetrics(SM_CYMENUCHECK);
    const HMODULE module = GetOwnModuleHandle();
    if (!module) return;
    const std::wstring folder = ModuleFolder();
    for (size_t k = 0; k < menuBitmaps.size(); ++k) {
        menuBitmaps[k] = MakeMenuBitmap(LoadMenuIcon(module, folder, kMenuIcons[k], cx, cy), cx, cy);
    }
}
