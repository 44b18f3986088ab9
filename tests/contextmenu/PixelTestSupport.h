// Pixels for the icon and bitmap tests: images read back from icons, GDI
// bitmaps and GDI+ bitmaps, the same objects made from images, and the meters
// that show what a round of drawing left behind.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"

namespace pixeltest {

// 0xAARRGGBB, top row first.
using Pixels = std::vector<uint32_t>;

struct Image {
    int width = 0;
    int height = 0;
    Pixels pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline std::string Hex(uint32_t argb) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", argb);
    return text;
}

// "WxH: AARRGGBB ...", so that a failed comparison shows every pixel.
inline std::string Hex(const Image& image) {
    std::string text = std::to_string(image.width) + "x" + std::to_string(image.height) + ":";
    for (uint32_t value : image.pixels) text += " " + Hex(value);
    return text;
}

// The pixels of a GDI bitmap as GetDIBits gives them at 32 bits; empty when
// they cannot be read.
inline Image GdiBitmapImage(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return Image{};
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = info.bmWidth;
    request.bmiHeader.biHeight = -info.bmHeight;  // top-down
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    Pixels pixels(size_t(info.bmWidth) * info.bmHeight);
    const ScopedScreenDC screen;
    if (GetDIBits(screen.get(), bitmap, 0, UINT(info.bmHeight), pixels.data(), &request, DIB_RGB_COLORS) !=
        info.bmHeight) {
        return Image{};
    }
    return Image{info.bmWidth, info.bmHeight, pixels};
}

// The colour pixels of an icon.
inline Image IconImage(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return Image{};
    const ScopedBitmap colour(info.hbmColor);
    const ScopedBitmap mask(info.hbmMask);
    return GdiBitmapImage(colour.get());
}

// The pixels of a GDI+ bitmap in 32-bit ARGB.
inline Image BitmapImage(Gdiplus::Bitmap* bitmap) {
    const ScopedBitmapLock locked(bitmap, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
    if (!locked.locked()) return Image{};
    const Gdiplus::BitmapData& data = locked.data();
    Image image{int(data.Width), int(data.Height), {}};
    for (UINT y = 0; y < data.Height; ++y) {
        const uint32_t* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride);
        image.pixels.insert(image.pixels.end(), row, row + data.Width);
    }
    return image;
}

// A DIB section of 24 or 32 bits per pixel holding the image.
inline ScopedBitmap MakeDib(const Image& image, WORD bitCount) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -image.height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bitCount;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const ScopedScreenDC screen;
    ScopedBitmap dib(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) return dib;
    const size_t stride = (size_t(image.width) * bitCount + 31) / 32 * 4;
    const size_t bytesPerPixel = bitCount / 8;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint32_t value = image.At(x, y);
            uint8_t* pixel = static_cast<uint8_t*>(bits) + y * stride + x * bytesPerPixel;
            for (size_t byte = 0; byte < bytesPerPixel; ++byte) pixel[byte] = uint8_t(value >> (8 * byte));
        }
    }
    return dib;
}

// A monochrome mask of width x height whose bit is set (the screen shows
// through) for the pixels, top row first, that `clear` marks.
inline ScopedBitmap MakeMask(int width, int height, const std::vector<bool>& clear) {
    // CreateBitmap takes rows of whole 16-bit words.
    const size_t stride = (size_t(width) + 15) / 16 * 2;
    std::vector<uint8_t> bits(stride * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (clear[size_t(y) * width + x]) bits[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    return ScopedBitmap(CreateBitmap(width, height, 1, 1, bits.data()));
}

// An icon whose colour bitmap is a DIB section of the image, with a mask that
// is all clear bits (opaque) unless one is given.
inline ScopedIcon MakeIcon(const Image& image, WORD bitCount = 32, HBITMAP mask = nullptr) {
    const ScopedBitmap colour = MakeDib(image, bitCount);
    const ScopedBitmap opaque =
        MakeMask(image.width, image.height, std::vector<bool>(size_t(image.width) * image.height));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask ? mask : opaque.get();
    info.hbmColor = colour.get();
    return ScopedIcon(CreateIconIndirect(&info));
}

// A GDI+ bitmap of the image in the given format (GDI+ converts the pixels).
inline BitmapPtr MakeBitmap(const Image& image, Gdiplus::PixelFormat format = PixelFormat32bppARGB) {
    BitmapPtr bitmap = NewBitmap(image.width, image.height, format);
    const ScopedBitmapLock locked(bitmap.get(), Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB);
    if (!locked.locked()) return nullptr;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.data().Scan0) + ptrdiff_t(y) * locked.data().Stride;
        std::memcpy(row, &image.pixels[size_t(y) * image.width], size_t(image.width) * 4);
    }
    return bitmap;
}

// The image as IconToBitmap gives it, drawn into a transparent bitmap: what
// has no alpha has no colour either.
inline Image Converted(Image image) {
    for (uint32_t& pixel : image.pixels) {
        if ((pixel >> 24) == 0) pixel = 0;
    }
    return image;
}

// GDI objects that can still be made: exact under Wine, where the usual
// counters read 0. Each freed object makes room for one more, and icons hold
// GDI bitmaps, so a lost icon shows here too.
inline size_t GdiObjectHeadroom() {
    std::vector<HBITMAP> made;
    while (HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, nullptr)) made.push_back(bitmap);
    for (HBITMAP bitmap : made) DeleteObject(bitmap);
    return made.size();
}

inline size_t PagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

}  // namespace pixeltest
