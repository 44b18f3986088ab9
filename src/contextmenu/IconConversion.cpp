#include "contextmenu/IconConversion.h"

#include <cstdint>
#include <cstring>

#include "contextmenu/IconMaskShape.h"

namespace {

constexpr UINT kArgbBitsPerPixel = 32;
constexpr size_t kArgbBytesPerPixel = 4;

// Non-premultiplied 32-bit pixels, blue, green, red, alpha; positive height,
// so the rows are stored bottom-up.
BITMAPV5HEADER ArgbDibHeader(INT width, INT height) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(BITMAPV5HEADER);
    header.bV5Width = width;
    header.bV5Height = height;
    header.bV5Planes = 1;
    header.bV5BitCount = kArgbBitsPerPixel;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    return header;
}

// Turns the top-down rows of a locked ARGB bitmap into the bottom-up DIB, so
// that the icon stands upright.
void CopyRowsBottomUp(const Gdiplus::BitmapData& locked, uint8_t* dib) {
    const size_t rowBytes = size_t(locked.Width) * kArgbBytesPerPixel;
    const uint8_t* source = static_cast<const uint8_t*>(locked.Scan0);
    for (UINT row = 0; row < locked.Height; ++row) {
        std::memcpy(dib + size_t(locked.Height - 1 - row) * rowBytes,
                    source + ptrdiff_t(row) * locked.Stride, rowBytes);
    }
}

}  // namespace

Gdiplus::Bitmap* IconToBitmap(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return nullptr;
    const ScopedBitmap colour(info.hbmColor);
    const ScopedBitmap mask(info.hbmMask);
    if (!colour) return nullptr;
    return IconColourToBitmap(colour.get(), mask.get());
}

Gdiplus::Bitmap* IconColourToBitmap(HBITMAP colour, HBITMAP mask) {
    // GDI+ takes a 32-bit bitmap as 32-bit RGB and drops its alpha; the pixels
    // locked in that format still hold it.
    const BitmapPtr source = NewBitmap(colour, HPALETTE(nullptr));
    if (!source) return nullptr;
    const Gdiplus::PixelFormat own = source->GetPixelFormat();
    // A bitmap of another depth has no alpha bytes; read as 32-bit RGB, its
    // pixels take their alpha from the mask.
    const bool alphaBytes = Gdiplus::GetPixelFormatSize(own) == kArgbBitsPerPixel;
    const ScopedBitmapLock pixels(source.get(), Gdiplus::ImageLockModeRead, alphaBytes ? own : PixelFormat32bppRGB);
    if (!pixels.locked()) return nullptr;
    const Gdiplus::BitmapData& locked = pixels.data();
    if (Gdiplus::GetPixelFormatSize(locked.PixelFormat) != kArgbBitsPerPixel) return nullptr;
    // Older icons keep their shape in the mask alone; GDI hands them out as
    // 32 bits with every alpha byte 0, which read as alpha would hide them.
    if (!alphaBytes || !HasAnyAlpha(locked)) return MaskedIconBitmap(locked, mask).release();

    // The same memory read as ARGB, so the fourth byte of each pixel is its
    // alpha. Declared after the lock, so it is gone before the memory is unlocked.
    const BitmapPtr view = NewBitmap(INT(locked.Width), INT(locked.Height), locked.Stride,
                                     PixelFormat32bppARGB, static_cast<BYTE*>(locked.Scan0));
    if (!view) return nullptr;
    BitmapPtr result = NewBitmap(INT(view->GetWidth()), INT(view->GetHeight()), PixelFormat32bppARGB);
    if (!result) return nullptr;
    {
        Gdiplus::Graphics graphics(result.get());
        graphics.DrawImage(view.get(), 0, 0);
    }
    return result.release();
}

HICON BitmapToIcon(Gdiplus::Bitmap* bitmap) {
    if (!bitmap) return nullptr;
    const INT width = INT(bitmap->GetWidth());
    const INT height = INT(bitmap->GetHeight());

    ScopedBitmap colour;
    {
        const BITMAPV5HEADER header = ArgbDibHeader(width, height);
        const ScopedScreenDC screen;
        void* bits = nullptr;
        colour.reset(CreateDIBSection(screen.get(), reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS,
                                      &bits, nullptr, 0));
        if (!colour || !bits) return nullptr;
        const ScopedMemoryDC memory(screen.get());
        if (!memory.get()) return nullptr;
        const ScopedSelection selected(memory.get(), colour.get());
        // Opaque white wherever no pixel is copied.
        PatBlt(memory.get(), 0, 0, width, height, WHITENESS);
        // GDI may batch the fill: it must land before the pixels are written directly.
        GdiFlush();

        // Pixels that cannot be locked, like those of another format, leave the white.
        const ScopedBitmapLock pixels(bitmap, Gdiplus::ImageLockModeRead, bitmap->GetPixelFormat());
        if (pixels.locked() && pixels.data().PixelFormat == PixelFormat32bppARGB) {
            CopyRowsBottomUp(pixels.data(), static_cast<uint8_t*>(bits));
        }
    }

    // Its content does not matter: the colour bitmap's alpha gives the icon its shape.
    const ScopedBitmap mask(CreateBitmap(width, height, 1, 1, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    // The icon keeps copies of both bitmaps.
    return CreateIconIndirect(&info);
}
