// The icon of a placeholder file: the shell's icon of the type it stands for,
// faded towards white, with a ring that shows the download progress. GDI+
// must be started (AcquireGdiplus) while any of these run.
#pragma once

#include <cstdint>
#include <string>

#include "contextmenu/GdiOwners.h"

// A new icon for the placeholder at `path` (its extension included), which the
// caller owns; null when the type's icon or the copy cannot be made. Large
// icons come in the shell's jumbo size, small ones in its small icon size.
HICON ComposePlaceholderIcon(const std::wstring& path, bool large);

// A new 32-bit ARGB bitmap of the shell's icon for the name's type (the file
// need not exist), which the caller owns, or null.
Gdiplus::Bitmap* GetShellIconBitmap(const std::wstring& name, bool large, bool folder);
// Test seam: an icon that GetShellIconBitmap converts in place of each one
// the shell hands out (those are still fetched and destroyed); it stays the
// caller's. Null restores the shell's own.
void OverrideShellIcon(HICON icon);
// Windows 6.`minor` or later.
bool IsWindowsVersionAtLeast(DWORD minor);

// Every pixel's red, green and blue value c becomes (c + 765) / 4, rounded
// down; alpha stays.
void FadeBitmap(Gdiplus::Bitmap* bitmap);
// The ring for `percent` drawn over the bitmap, its size scaled to the
// bitmap's; nothing for a null bitmap or a negative percent.
void DrawProgressRing(Gdiplus::Bitmap* bitmap, int32_t percent);
