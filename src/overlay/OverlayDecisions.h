// What the overlay handlers decide, apart from their COM methods. Nothing is
// cached: every call reads the file system, the registry and the user name.
#pragma once

#include <cstdint>
#include <string>

#include "core/StdAfx.h"

// The per-user switch HKCU\Software\Marovek\Tervane, value EnableOverlay:
// on when the value's first four bytes are not all zero; off when the key or
// the value is missing or the value is longer than four bytes.
bool IsOverlayEnabled();

// Points just behind the last '.' of the path's last component (possibly at
// its terminator); null when that component holds no '.'. Only '\' separates
// components here.
const wchar_t* GetFileExtension(const wchar_t* path);

std::wstring WithTrailingBackslash(const std::wstring& text);

// The folder overlays: the path is itself a synchronised root whose record
// has folderType and exactly the current user as owner, and the switch is on.
bool IsFolderOverlayMember(const std::wstring& path, int32_t folderType);

// The done overlay: an existing regular file of five or more characters that
// is no placeholder ("mvka", exactly), under a root whose record uses
// selective synchronisation and names exactly the current user, switch on.
bool IsDoneOverlayMember(const std::wstring& path);

// Where the shell finds a handler's overlay icon: its icon file beside the
// library when that exists, else the library's own icon group.
struct OverlayIconChoice {
    std::wstring file;
    int index;    // position of the icon group; meaningful with ISIOI_ICONINDEX
    DWORD flags;  // ISIOI_ICONFILE, with ISIOI_ICONINDEX for the library's own
};
OverlayIconChoice ChooseOverlayIcon(const std::wstring& modulePath, int32_t iconIndex);

// Copies text with its terminator into buffer of cchMax (>= 1) characters.
// Text that does not fit leaves an empty text and answers
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER): a cut path could name some
// other file.
HRESULT CopyToBuffer(const std::wstring& text, wchar_t* buffer, int cchMax);
