// Icons to 32-bit ARGB GDI+ bitmaps and back, alpha intact. GDI+ must be
// started (AcquireGdiplus) while these run.
#pragma once

#include "contextmenu/GdiOwners.h"

// A new non-premultiplied 32-bit ARGB bitmap of the icon, which stays the
// caller's; null when it cannot be made and for a monochrome icon. Colour
// pixels of which not one has a non-zero alpha (colour bitmaps below 32 bits
// have none) take their alpha from the mask.
Gdiplus::Bitmap* IconToBitmap(HICON icon);
// The part of IconToBitmap after GetIconInfo, for an icon's colour bitmap and
// mask (both stay the caller's). Without alpha and without a mask of the
// colour bitmap's size there is no shape: null.
Gdiplus::Bitmap* IconColourToBitmap(HBITMAP colour, HBITMAP mask);

// A new icon of the bitmap's pixels, which the caller owns; null for a null
// bitmap or when no icon can be made. A bitmap that is not 32-bit ARGB, or
// whose pixels cannot be locked, gives an opaque white icon of its size.
HICON BitmapToIcon(Gdiplus::Bitmap* bitmap);
