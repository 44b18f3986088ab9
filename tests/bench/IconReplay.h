// Replays of the platform calls that a placeholder icon's drawing makes, in
// GDI+'s flat interface, GDI and USER alone: the handler's calls, in its
// order, and nothing of the library's own code.
#pragma once

#include "core/StdAfx.h"

// GDI+ needs the COM declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objidl.h>
#include <gdiplus.h>

namespace bench {

// A bitmap of GDI+'s flat interface, disposed at scope end.
class FlatBitmap {
public:
    explicit FlatBitmap(Gdiplus::GpBitmap* bitmap = nullptr) : bitmap_(bitmap) {}
    ~FlatBitmap();
    FlatBitmap(const FlatBitmap&) = delete;
    FlatBitmap& operator=(const FlatBitmap&) = delete;

    Gdiplus::GpBitmap* get() const { return bitmap_; }

private:
    Gdiplus::GpBitmap* bitmap_;
};

// A new transparent 32-bit ARGB bitmap; null when GDI+ makes none.
Gdiplus::GpBitmap* NewArgbBitmap(SIZE size);

// What the icon cache holds for one icon size: a faded base and a drawn
// ring, made up front.
struct CachedPictures {
    explicit CachedPictures(SIZE size);
    FlatBitmap base, ring;
};

// The conversion of a 32-bit ARGB bitmap into a new icon: a white DIB
// section, the rows copied bottom-up, an empty mask.
HICON ReplayBitmapToIcon(Gdiplus::GpBitmap* bitmap);

// One placeholder icon from the cache: a copy of the base (locked and copied
// row by row), the ring drawn over it, the conversion.
HICON ReplayCachedComposition(const CachedPictures& pictures);

}  // namespace bench
