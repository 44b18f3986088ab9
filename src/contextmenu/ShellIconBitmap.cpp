/*
 * Turns the icon the shell shows for a name into a GDI+ bitmap, at 256 pixels or in the small
 * size. GetShellIconBitmap picks one of three sources: the stock folder icon's resource, the
 * system's jumbo image list, or a small icon straight from SHGetFileInfoW. Each source holds its
 * icon in a ScopedIcon until ShellIconToBitmap has converted it, and answers null when a lookup
 * before that fails. The override set by OverrideShellIcon takes effect only in the conversion, so
 * the lookups still run and can still fail.
 */
#include "contextmenu/PlaceholderIcon.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>

#include "contextmenu/IconConversion.h"
#include "core/ComPtr.h"

namespace {

constexpr int kJumboIconSize = 256;

// Not owned here: whoever sets it keeps the icon alive until it is replaced or set back to null.
HICON ShellIconOverride = nullptr;

// The shell's icon as a bitmap; the icon stays the caller's.
Gdiplus::Bitmap* ShellIconToBitmap(HICON icon) { return IconToBitmap(ShellIconOverride ? ShellIconOverride : icon); }

// The large folder icon of Windows 6.0 and 6.1: the stock folder icon's
// resource at 256 x 256, loaded from the module the shell names for it.
Gdiplus::Bitmap* StockFolderBitmap() {
    SHSTOCKICONINFO info{};
    info.cbSize = sizeof info;
    if (FAILED(SHGetStockIconInfo(SIID_FOLDER, SHGSI_SYSICONINDEX, &info))) return nullptr;
    const ScopedModule module(LoadLibraryW(info.szPath));
    if (!module.get()) return nullptr;
    // The index is the negated resource id; only its low 16 bits count.
    const WORD resourceId = WORD(0u - static_cast<unsigned>(info.iIcon));
    // An iIcon of -4, for example, gives resource id 4. Without LR_SHARED the loaded icon is a
    // private one, which its owner has to destroy.
    const ScopedIcon icon(static_cast<HICON>(LoadImageW(module.get(), MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                        kJumboIconSize, kJumboIconSize, 0)));
    return ShellIconToBitmap(icon.get());
}

Gdiplus::Bitmap* JumboIconBitmap(const std::wstring& name, DWORD attributes) {
    SHFILEINFOW info{};
    // With SHGFI_USEFILEATTRIBUTES the name need not exist on disk. Only the index is taken here,
    // as the image itself comes from the jumbo list.
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)) {
        return nullptr;
    }
    ComPtr<IImageList> list;
    if (FAILED(SHGetImageList(SHIL_JUMBO, __uuidof(IImageList), list.put_void())) || !list) return nullptr;
    HICON extracted = nullptr;
    const HRESULT hr = list->GetIcon(info.iIcon, ILD_NORMAL, &extracted);
    const ScopedIcon icon(extracted);
    if (FAILED(hr)) return nullptr;
    return ShellIconToBitmap(icon.get());
}

Gdiplus::Bitmap* SmallIconBitmap(const std::wstring& name, DWORD attributes) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info,
                        SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)) {
        return nullptr;
    }
    // SHGFI_ICON hands over a new icon that the caller must destroy.
    const ScopedIcon icon(info.hIcon);
    return ShellIconToBitmap(icon.get());
}

}  // namespace

void OverrideShellIcon(HICON icon) { ShellIconOverride = icon; }

Gdiplus::Bitmap* GetShellIconBitmap(const std::wstring& name, bool large, bool folder) {
    // The shell picks the icon by the name's extension and these attributes.
    const DWORD attributes = folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Version 6.1 passes the test for 0 and fails the one for 2, so it takes the stock icon; 6.2
    // passes both and goes on to the jumbo list.
    if (large && folder && IsWindowsVersionAtLeast(0) && !IsWindowsVersionAtLeast(2)) return StockFolderBitmap();
    if (large) return JumboIconBitmap(name, attributes);
    return SmallIconBitmap(name, attributes);
}

// True from version 6.minor on. The fields are compared in order of weight, so the minor number
// decides only when the major one is 6: 10.0 passes even for minor 2.
bool IsWindowsVersionAtLeast(DWORD minor) {
    OSVERSIONINFOEXW version{};
    version.dwOSVersionInfoSize = sizeof version;
    version.dwMajorVersion = 6;
    version.dwMinorVersion = minor;
    version.wServicePackMajor = 0;
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions) !=
           FALSE;
}
