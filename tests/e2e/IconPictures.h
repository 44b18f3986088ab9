// Icons as pixels: read back from an HICON, probed at a few points, written
// as PNG files with GDI+'s encoder, and laid out side by side on one contact
// sheet with their names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "e2e/HostReport.h"

namespace pictures {

// 32-bit pixels, top row first, each as 0xAARRGGBB.
struct Pixels {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint32_t> argb;

    uint32_t At(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
    bool HasAlpha() const {
        for (uint32_t pixel : argb) {
            if ((pixel >> 24) != 0xFF) return true;
        }
        return false;
    }
};

inline Pixels ReadIcon(HICON icon) {
    Pixels pixels;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return pixels;
    ScopedBitmap color(info.hbmColor), mask(info.hbmMask);
    BITMAP bitmap{};
    if (!color || !GetObjectW(color.get(), sizeof(bitmap), &bitmap)) return pixels;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = bitmap.bmWidth;
    format.bmiHeader.biHeight = -bitmap.bmHeight;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> bits(size_t(bitmap.bmWidth) * size_t(bitmap.bmHeight));
    ScopedScreenDC screen;
    if (GetDIBits(screen.get(), color.get(), 0, UINT(bitmap.bmHeight), bits.data(), &format,
                  DIB_RGB_COLORS) != bitmap.bmHeight) {
        return pixels;
    }
    pixels.width = bitmap.bmWidth;
    pixels.height = bitmap.bmHeight;
    pixels.bitsPerPixel = bitmap.bmBitsPixel;
    pixels.argb = std::move(bits);  // BGRA bytes are 0xAARRGGBB words
    return pixels;
}

// A GDI+ bitmap over the pixels (no copy: the pixels must outlive it).
inline BitmapPtr BitmapOver(Pixels& pixels) {
    return BitmapPtr(new Gdiplus::Bitmap(pixels.width, pixels.height, pixels.width * 4,
                                         PixelFormat32bppARGB,
                                         reinterpret_cast<BYTE*>(pixels.argb.data())));
}

inline bool PngEncoder(CLSID* clsid) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    std::vector<BYTE> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") {
            *clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

inline bool SavePng(Gdiplus::Bitmap* bitmap, const std::wstring& path) {
    CLSID png;
    return bitmap && PngEncoder(&png) && bitmap->Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

inline bool SavePng(Pixels pixels, const std::wstring& path) {
    if (pixels.argb.empty()) return false;
    BitmapPtr bitmap = BitmapOver(pixels);
    return SavePng(bitmap.get(), path);
}

// One placeholder on the contact sheet.
struct SheetEntry {
    std::wstring name;
    std::wstring description;
    Pixels large;
    Pixels small;
};

// A sans-serif family for the names: Windows' own, or what the machine has
// (a Wine prefix without Windows fonts offers the system's, such as DejaVu).
inline std::unique_ptr<Gdiplus::FontFamily> SheetFontFamily() {
    for (const wchar_t* name : {L"Tahoma", L"Arial", L"DejaVu Sans", L"Liberation Sans"}) {
        auto family = std::make_unique<Gdiplus::FontFamily>(name);
        if (family->GetLastStatus() == Gdiplus::Ok) return family;
    }
    Gdiplus::InstalledFontCollection installed;
    Gdiplus::FontFamily first;
    int found = 0;
    if (installed.GetFamilyCount() > 0 && installed.GetFamilies(1, &first, &found) == Gdiplus::Ok &&
        found == 1) {
        return std::unique_ptr<Gdiplus::FontFamily>(first.Clone());
    }
    return nullptr;
}

// The icons on a light checkerboard (so that transparency shows), large at
// its own size, small at its own size and magnified four times, each with
// its name and what it stands for beneath.
inline bool SaveContactSheet(std::vector<SheetEntry> entries, const std::wstring& title,
                             const std::wstring& path) {
    const int columns = 3, cellWidth = 300, cellHeight = 390, top = 40;
    const int rows = int((entries.size() + columns - 1) / columns);
    Gdiplus::Bitmap sheet(columns * cellWidth, top + rows * cellHeight, PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&sheet);
    graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    std::unique_ptr<Gdiplus::FontFamily> family = SheetFontFamily();
    if (!family) return false;
    Gdiplus::Font titleFont(family.get(), 16, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::Font nameFont(family.get(), 13, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    Gdiplus::Font textFont(family.get(), 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::SolidBrush ink(Gdiplus::Color(255, 32, 32, 32));
    Gdiplus::SolidBrush check(Gdiplus::Color(255, 226, 226, 226));
    graphics.DrawString(title.c_str(), -1, &titleFont, Gdiplus::PointF(12, 10), &ink);

    auto checkerboard = [&](int x, int y, int width, int height) {
        for (int cy = 0; cy < height; cy += 8) {
            for (int cx = (cy / 8) % 2 * 8; cx < width; cx += 16) {
                graphics.FillRectangle(&check, x + cx, y + cy, std::min(8, width - cx),
                                       std::min(8, height - cy));
            }
        }
    };
    auto draw = [&](Pixels& pixels, int x, int y, int scale) {
        if (pixels.argb.empty()) return;
        checkerboard(x, y, pixels.width * scale, pixels.height * scale);
        BitmapPtr bitmap = BitmapOver(pixels);
        graphics.DrawImage(bitmap.get(), x, y, pixels.width * scale, pixels.height * scale);
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const int x = int(i % columns) * cellWidth + 22;
        const int y = top + int(i / columns) * cellHeight;
        draw(entries[i].large, x, y, 1);
        draw(entries[i].small, x, y + 266, 1);
        draw(entries[i].small, x + 28, y + 266, 4);
        Gdiplus::RectF nameBox(Gdiplus::REAL(x), Gdiplus::REAL(y + 336), 256, 18);
        Gdiplus::RectF textBox(Gdiplus::REAL(x), Gdiplus::REAL(y + 354), 256, 32);
        graphics.DrawString(entries[i].name.c_str(), -1, &nameFont, nameBox, nullptr, &ink);
        graphics.DrawString(entries[i].description.c_str(), -1, &textFont, textBox, nullptr, &ink);
    }
    return SavePng(&sheet, path);
}

}  // namespace pictures
