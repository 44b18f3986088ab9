/*
 * Gives colour pixels without alpha the shape held in a one-bit mask. HasAnyAlpha tells whether
 * locked pixels carry alpha of their own. MaskedIconBitmap first copies the whole mask into
 * memory, then fills a new bitmap row by row from colour pixels and mask bits. The colour pixels
 * must stay locked until it returns.
 */
#include "contextmenu/IconMaskShape.h"

#include <cstdint>
#include <memory>
#include <new>

namespace {

constexpr uint32_t kOpaque = 0xFF000000;
constexpr uint32_t kColour = 0x00FFFFFF;

uint8_t* RowOf(const Gdiplus::BitmapData& locked, UINT y) {
    // Stride is signed, negative for bottom-up pixels. Without the cast, UINT times INT would be
    // unsigned and give a huge offset.
    return static_cast<uint8_t*>(locked.Scan0) + ptrdiff_t(y) * locked.Stride;
}

// One bit per pixel, rows of whole DWORDs.
size_t MaskStride(UINT width) { return (size_t(width) + 31) / 32 * 4; }

// The mask's bits, top row first; null when the mask is no monochrome
// bitmap of width x height or cannot be read.
std::unique_ptr<uint8_t[]> ReadMaskBits(HBITMAP mask, UINT width, UINT height) {
    BITMAP info{};
    if (!mask || !GetObjectW(mask, sizeof info, &info)) return nullptr;
    // The mask of a monochrome icon has double height and fails here.
    if (info.bmWidth != LONG(width) || info.bmHeight != LONG(height) || info.bmBitsPixel != 1) return nullptr;
    struct {
        BITMAPINFOHEADER header;
        // For one bit per pixel GetDIBits also writes a two-entry colour table behind the header,
        // which needs this room.
        RGBQUAD colours[2];
    } request{};
    request.header.biSize = sizeof(BITMAPINFOHEADER);
    request.header.biWidth = LONG(width);
    request.header.biHeight = -LONG(height);  // top-down, as the locked pixels are
    request.header.biPlanes = 1;
    request.header.biBitCount = 1;
    request.header.biCompression = BI_RGB;
    // GetDIBits pads rows to whole DWORDs: 33 pixels take 8 bytes a row, not 5.
    std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[MaskStride(width) * height]);
    if (!bits) return nullptr;
    const ScopedScreenDC screen;
    if (GetDIBits(screen.get(), mask, 0, height, bits.get(), reinterpret_cast<BITMAPINFO*>(&request),
                  DIB_RGB_COLORS) != int(height)) {
        return nullptr;
    }
    return bits;
}

}  // namespace

bool HasAnyAlpha(const Gdiplus::BitmapData& locked) {
    for (UINT y = 0; y < locked.Height; ++y) {
        const uint8_t* row = RowOf(locked, y);
        for (UINT x = 0; x < locked.Width; ++x) {
            if (row[size_t(x) * 4 + 3] != 0) return true;
        }
    }
    return false;
}

BitmapPtr MaskedIconBitmap(const Gdiplus::BitmapData& colour, HBITMAP mask) {
    const std::unique_ptr<uint8_t[]> maskBits = ReadMaskBits(mask, colour.Width, colour.Height);
    if (!maskBits) return nullptr;
    BitmapPtr result = NewBitmap(INT(colour.Width), INT(colour.Height), PixelFormat32bppARGB);
    if (!result) return nullptr;
    {
        const ScopedBitmapLock target(result.get(), Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB);
        if (!target.locked()) return nullptr;
        const size_t maskStride = MaskStride(colour.Width);
        for (UINT y = 0; y < colour.Height; ++y) {
            const uint32_t* from = reinterpret_cast<const uint32_t*>(RowOf(colour, y));
            uint32_t* to = reinterpret_cast<uint32_t*>(RowOf(target.data(), y));
            const uint8_t* clear = maskBits.get() + size_t(y) * maskStride;
            // The highest bit of a mask byte is the leftmost pixel: x = 10 tests 0x20 in byte 1.
            for (UINT x = 0; x < colour.Width; ++x) {
                // Where the mask is set the screen shows through: the icon has nothing there.
                to[x] = (clear[x / 8] & (0x80 >> (x % 8))) ? 0 : (from[x] & kColour) | kOpaque;
            }
        }
    }
    return result;
}
