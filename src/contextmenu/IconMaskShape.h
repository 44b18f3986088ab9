// The shape of an icon whose colour pixels carry no alpha (every 24-, 8- and
// 4-bit icon, and 32-bit ones whose alpha bytes are all 0): it lies in the
// icon's AND mask alone.
#pragma once

#include "contextmenu/GdiOwners.h"

// Whether any pixel of the locked 32-bit pixels has a non-zero fourth byte.
bool HasAnyAlpha(const Gdiplus::BitmapData& locked);

// A new ARGB bitmap of the locked 32-bit colour pixels (their fourth bytes
// not read) with the mask as their alpha: a clear mask bit gives the colour
// pixel, opaque; a set one gives transparent black. Null when the mask is not of the pixels' size or cannot
// be read.
BitmapPtr MaskedIconBitmap(const Gdiplus::BitmapData& colour, HBITMAP mask);
