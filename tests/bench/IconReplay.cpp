/*
 * Composes a placeholder-like icon from two prepared pictures: the base is cloned, the ring is
 * blended over the clone, and the result's pixels go into a DIB section from which USER makes the
 * icon. The prepared pictures are only read after their construction, so one pair serves any
 * number of compositions. GDI+ must be running before the first bitmap is made and until the last
 * one is disposed.
 */
#include "bench/IconReplay.h"

#include <cstdint>
#include <cstring>

namespace bench {

namespace flat = Gdiplus::DllExports;

namespace {

// The whole bitmap locked in `format`; its height and width are asked first,
// as the handler's lock asks them.
Gdiplus::Status LockWhole(Gdiplus::GpBitmap* bitmap, UINT mode, Gdiplus::PixelFormat format,
                          Gdiplus::BitmapData* data) {
    UINT height = 0, width = 0;
    flat::GdipGetImageHeight(bitmap, &height);
    flat::GdipGetImageWidth(bitmap, &width);
    const Gdiplus::GpRect whole(0, 0, INT(width), INT(height));
    return flat::GdipBitmapLockBits(bitmap, &whole, mode, format, data);
}

size_t RowBytes(const Gdiplus::BitmapData& data) {
    // The bits of one row rounded up to bytes, without the stride's padding: 32 pixels of 32 bits
    // give 128, and 10 pixels of 1 bit give 2.
    return (size_t(data.Width) * Gdiplus::GetPixelFormatSize(data.PixelFormat) + 7) / 8;
}

const uint8_t* Row(const Gdiplus::BitmapData& data, UINT y) {
    // The signed offset matters because a stride can be negative, in which case later rows lie at
    // lower addresses.
    return static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
}

// A new bitmap of the base's size and format with the base's rows in it.
// The handler's bitmap is an object of GDI+'s class layer, allocated from
// GDI+'s heap: `object` is that block.
Gdiplus::GpBitmap* CopyOf(Gdiplus::GpBitmap* base, void** object) {
    Gdiplus::PixelFormat format = 0;
    UINT height = 0, width = 0;
    flat::GdipGetImagePixelFormat(base, &format);
    flat::GdipGetImageHeight(base, &height);
    flat::GdipGetImageWidth(base, &width);
    *object = flat::GdipAlloc(sizeof(Gdiplus::Bitmap));
    Gdiplus::GpBitmap* copy = nullptr;
    // With no pixel memory passed in, GDI+ allocates the storage and picks the stride, hence the
    // 0.
    flat::GdipCreateBitmapFromScan0(INT(width), INT(height), 0, format, nullptr, &copy);
    Gdiplus::BitmapData from = {}, to = {};
    const bool fromLocked = LockWhole(base, Gdiplus::ImageLockModeRead, format, &from) == Gdiplus::Ok;
    const bool toLocked = LockWhole(copy, Gdiplus::ImageLockModeWrite, format, &to) == Gdiplus::Ok;
    // Rows are copied only when both locks hold, and each bitmap is unlocked only if its own lock
    // succeeded. Going row by row lets the two strides differ.
    if (fromLocked && toLocked) {
        for (UINT y = 0; y < from.Height; ++y) {
            std::memcpy(const_cast<uint8_t*>(Row(to, y)), Row(from, y), RowBytes(from));
        }
    }
    if (toLocked) flat::GdipBitmapUnlockBits(copy, &to);
    if (fromLocked) flat::GdipBitmapUnlockBits(base, &from);
    // The caller has two things to release: the bitmap with GdipDisposeImage and the block in
    // `object` with GdipFree.
    return copy;
}

// Stretches the picture over the whole target. The default compositing mode blends by alpha, so
// the target shows through wherever the picture is transparent.
void DrawScaled(Gdiplus::GpBitmap* target, Gdiplus::GpBitmap* picture) {
    Gdiplus::GpGraphics* graphics = nullptr;
    flat::GdipGetImageGraphicsContext(target, &graphics);
    UINT height = 0, width = 0;
    flat::GdipGetImageHeight(target, &height);
    flat::GdipGetImageWidth(target, &width);
    flat::GdipDrawImageRectI(graphics, picture, 0, 0, INT(width), INT(height));
    flat::GdipDeleteGraphics(graphics);
}

}  // namespace

FlatBitmap::~FlatBitmap() {
    if (bitmap_) flat::GdipDisposeImage(bitmap_);
}

Gdiplus::GpBitmap* NewArgbBitmap(SIZE size) {
    Gdiplus::GpBitmap* bitmap = nullptr;
    flat::GdipCreateBitmapFromScan0(size.cx, size.cy, 0, PixelFormat32bppARGB, nullptr, &bitmap);
    return bitmap;
}

CachedPictures::CachedPictures(SIZE size) : base(NewArgbBitmap(size)), ring(NewArgbBitmap(size)) {
    const INT w = size.cx, h = size.cy;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpSolidFill* brush = nullptr;
    flat::GdipGetImageGraphicsContext(base.get(), &graphics);
    flat::GdipCreateSolidFill(0xFFDFDFFF, &brush);
    // At 32 pixels the fill starts at x = 4 and is 24 wide, leaving 4 transparent columns on
    // either side.
    flat::GdipFillRectangleI(graphics, brush, w / 8, 0, w * 3 / 4, h);
    flat::GdipDeleteBrush(brush);
    flat::GdipDeleteGraphics(graphics);

    // The ring for 40 %.
    flat::GdipGetImageGraphicsContext(ring.get(), &graphics);
    flat::GdipCreateSolidFill(0x96FFFFFF, &brush);
    // A translucent white disc (alpha 150 of 255) behind the ring. Sizes are cut to whole pixels:
    // at 32 the disc starts at 4 and is 22 across.
    flat::GdipFillEllipseI(graphics, brush, INT(w * 0.14f), INT(w * 0.14f), INT(h * 0.7f), INT(h * 0.7f));
    flat::GdipDeleteBrush(brush);
    // At 32 pixels the ring starts at 6 and is 17 across, with a grey pen of 2 and a blue one of
    // 3.
    const INT at = INT(w * 0.21f), across = INT(h * 0.56f);
    const Gdiplus::REAL pen = Gdiplus::REAL(INT(h * 0.0625f));
    Gdiplus::GpPen* grey = nullptr;
    Gdiplus::GpPen* blue = nullptr;
    flat::GdipCreatePen1(0xFFB3B3B3, pen, Gdiplus::UnitWorld, &grey);
    flat::GdipCreatePen1(0xFF00C3FF, pen * 1.5f, Gdiplus::UnitWorld, &blue);
    flat::GdipDrawEllipseI(graphics, grey, at, at, across, across);
    // Angles run clockwise from the right-hand side, so the arc starts 2 degrees before the top
    // and sweeps 144, which is 40 % of 360. It is drawn after the grey circle in order to cover
    // it.
    flat::GdipDrawArcI(graphics, blue, at, at, across, across, -92.0f, 144.0f);
    flat::GdipDeletePen(grey);
    flat::GdipDeletePen(blue);
    flat::GdipDeleteGraphics(graphics);
}

HICON ReplayBitmapToIcon(Gdiplus::GpBitmap* bitmap) {
    UINT width = 0, height = 0;
    flat::GdipGetImageWidth(bitmap, &width);
    flat::GdipGetImageHeight(bitmap, &height);
    // These masks describe the same byte order as GDI+'s 32-bit ARGB, so rows can be copied
    // without converting pixels. The positive height makes the DIB bottom-up.
    BITMAPV5HEADER header = {};
    header.bV5Size = sizeof header;
    header.bV5Width = LONG(width);
    header.bV5Height = LONG(height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, colour);
    PatBlt(memory, 0, 0, INT(width), INT(height), WHITENESS);
    // GDI may batch the white fill. Without the flush it could land after the direct writes below
    // and erase the copied pixels.
    GdiFlush();
    Gdiplus::PixelFormat format = 0;
    flat::GdipGetImagePixelFormat(bitmap, &format);
    Gdiplus::BitmapData locked = {};
    // Locking in the bitmap's own format avoids a conversion. If the lock fails or the format is
    // not 32-bit ARGB, the DIB stays white.
    if (LockWhole(bitmap, Gdiplus::ImageLockModeRead, format, &locked) == Gdiplus::Ok) {
        if (locked.PixelFormat == PixelFormat32bppARGB && bits) {
            // The DIB is bottom-up.
            for (UINT y = 0; y < locked.Height; ++y) {
                // For 32 rows, row 0 goes to DIB row 31. Rows of 32-bit pixels need no padding, so
                // RowBytes is also the DIB's stride.
                std::memcpy(static_cast<uint8_t*>(bits) + size_t(locked.Height - 1 - y) * RowBytes(locked),
                            Row(locked, y), RowBytes(locked));
            }
        }
        flat::GdipBitmapUnlockBits(bitmap, &locked);
    }
    // The DIB has to leave the memory DC before that DC is deleted and before the icon is made
    // from it.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    HBITMAP mask = CreateBitmap(INT(width), INT(height), 1, 1, nullptr);
    ICONINFO info = {};
    info.fIcon = TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not it
    // succeeded.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

HICON ReplayCachedComposition(const CachedPictures& pictures) {
    void* object = nullptr;
    Gdiplus::GpBitmap* copy = CopyOf(pictures.base.get(), &object);
    DrawScaled(copy, pictures.ring.get());
    HICON icon = ReplayBitmapToIcon(copy);
    // The icon holds its own pixels by now, so the clone and its block can go. The caller destroys
    // the icon.
    flat::GdipDisposeImage(copy);
    flat::GdipFree(object);
    return icon;
}

}  // namespace bench
