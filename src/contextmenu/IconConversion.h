// Icons to 32-bit ARGB GDI+ bitmaps and back, alpha intact. GDI+ must be
// started (AcquireGdiplus) while these run.
#pragma once

#include "contextmenu/GdiOwners.h"

// A new non-premultiplied 32-bit ARGB bitmap of the icon, which stays the
// caller's; null when it cannot be made, for a monochrome icon and for a
// colour bitmap of other than 32 bits per pixel.
Gdiplus::Bitmap* IconToBitmap(HICON icon);
// The part of IconToBitmap after GetIconInfo, for an icon's colour bitmap
// (which stays the caller's). Null for a bitmap of other than 32 bits per
// pixel: such a bitmap has no alpha to keep.
Gdiplus::Bitmap* IconColourToBitmap(HBITMAP colour);

// A new icon of the bitmap's pixels, which the caller owns; null for a null
// bitmap or when no icon can be made. A bitmap that is not 32-bit ARGB gives
// an opaque white icon of its size.
HICON BitmapToIcon(Gdiplus::Bitmap* bitmap);
