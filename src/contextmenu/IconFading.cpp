/*
 * Pales a bitmap in place by pulling its colour channels towards white with one integer formula,
 * alpha untouched.
 */
#include "contextmenu/PlaceholderIcon.h"

#include <cstdint>

namespace {

// c x 0.25 + 191.25 in integers: 0 -> 191, 128 -> 223, 255 -> 255.
uint32_t FadeChannel(uint32_t value) { return (value + 765) / 4; }

// A faded channel lies between 191 and 255, so the shifts cannot spill into a neighbour:
// 0xFF000080 becomes 0xFFBFBFDF.
uint32_t FadePixel(uint32_t argb) {
    const uint32_t red = FadeChannel((argb >> 16) & 0xFF);
    const uint32_t green = FadeChannel((argb >> 8) & 0xFF);
    const uint32_t blue = FadeChannel(argb & 0xFF);
    return (argb & 0xFF000000) | red << 16 | green << 8 | blue;
}

}  // namespace

void FadeBitmap(Gdiplus::Bitmap* bitmap) {
    const ScopedBitmapLock pixels(bitmap, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeWrite,
                                  PixelFormat32bppARGB);
    // A bitmap that cannot be locked stays as it was, and the caller is not told.
    if (!pixels.locked()) return;
    const Gdiplus::BitmapData& locked = pixels.data();
    for (UINT y = 0; y < locked.Height; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.Scan0) + ptrdiff_t(y) * locked.Stride);
        for (UINT x = 0; x < locked.Width; ++x) row[x] = FadePixel(row[x]);
    }
}
