/*
 * Decides which icon the shell shows for a handler and hands the path over in a caller's buffer. A
 * separate icon file wins whenever it exists, so the choice can change from one call to the next.
 */
#include "overlay/OverlayDecisions.h"

#include <cwchar>

#include <shlobj.h>
#include <shlwapi.h>

namespace {

struct OverlayIcon {
    const wchar_t* file;  // beside the library; null: none
    int position;         // of the library's own icon group (103, 105, 106)
};

// Indexed by a handler's iconIndex; index 1 is used by no handler.
const OverlayIcon kOverlayIcons[] = {
    {L"done.ico", 0},
    {nullptr, 0},
    {L"ro.ico", 1},
    {L"rw.ico", 2},
};

OverlayIcon OverlayIconFor(int32_t iconIndex) {
    // Negative values are tested first, before the conversion to an unsigned type.
    if (iconIndex < 0 || size_t(iconIndex) >= sizeof kOverlayIcons / sizeof kOverlayIcons[0]) {
        return {nullptr, 0};
    }
    return kOverlayIcons[iconIndex];
}

}  // namespace

OverlayIconChoice ChooseOverlayIcon(const std::wstring& modulePath, int32_t iconIndex) {
    const OverlayIcon icon = OverlayIconFor(iconIndex);
    if (icon.file) {
        const size_t slash = modulePath.rfind(L'\\');
        const std::wstring folder =
            slash == std::wstring::npos ? modulePath : modulePath.substr(0, slash);
        // With "C:\App\x.dll" and icon index 3 this gives "C:\App\rw.ico".
        std::wstring iconPath = WithTrailingBackslash(folder) + icon.file;
        if (PathFileExistsW(iconPath.c_str())) return {iconPath, 0, ISIOI_ICONFILE};
    }
    // Also reached by an index without a file name or outside the table; both then use position 0.
    return {modulePath, icon.position, ISIOI_ICONFILE | ISIOI_ICONINDEX};
}

HRESULT CopyToBuffer(const std::wstring& text, wchar_t* buffer, int cchMax) {
    // The terminator needs a place too: four characters do not fit when cchMax is 4.
    if (text.size() >= size_t(cchMax)) {
        buffer[0] = L'\0';
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return S_OK;
}
