// Placeholder files with their status streams, selective synchronised
// folders, and the pixels of icons and bitmaps for the placeholder icon tests.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/GdiplusUse.h"
#include "contextmenu/IconCache.h"
#include "core/ComPtr.h"
#include "fs/util/TestFiles.h"
#include "util/ScopedLock.h"

namespace icontest {

// 0xAARRGGBB, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline std::string Hex(uint32_t argb) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", argb);
    return text;
}

// The colour pixels of an icon as GetDIBits gives them.
inline Image IconImage(HICON icon) {
    Image image;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info)) return image;
    const ScopedBitmap colour(info.hbmColor);
    const ScopedBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || !GetObjectW(colour.get(), sizeof bitmap, &bitmap)) return image;
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = bitmap.bmWidth;
    request.bmiHeader.biHeight = -bitmap.bmHeight;  // top-down
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(size_t(bitmap.bmWidth) * bitmap.bmHeight);
    const ScopedScreenDC screen;
    if (GetDIBits(screen.get(), colour.get(), 0, bitmap.bmHeight, pixels.data(), &request, DIB_RGB_COLORS) !=
        bitmap.bmHeight) {
        return image;
    }
    return Image{bitmap.bmWidth, bitmap.bmHeight, pixels};
}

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

// A 32-bit ARGB bitmap of the image.
inline BitmapPtr MakeBitmap(const Image& image) {
    BitmapPtr bitmap = NewBitmap(image.width, image.height, PixelFormat32bppARGB);
    const ScopedBitmapLock locked(bitmap.get(), Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB);
    if (!locked.locked()) return nullptr;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(locked.data().Scan0) + ptrdiff_t(y) * locked.data().Stride;
        std::memcpy(row, &image.pixels[size_t(y) * image.width], size_t(image.width) * 4);
    }
    return bitmap;
}

// The shell's own icons, fetched here the way the shell hands them out.
inline Image ShellImageListIcon(const std::wstring& name, DWORD attributes, int list) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)) {
        return Image{};
    }
    ComPtr<IImageList> images;
    if (FAILED(SHGetImageList(list, __uuidof(IImageList), images.put_void()))) return Image{};
    HICON icon = nullptr;
    images->GetIcon(info.iIcon, ILD_NORMAL, &icon);
    const ScopedIcon owned(icon);
    return IconImage(owned.get());
}

inline Image ShellSmallIcon(const std::wstring& name, DWORD attributes) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info,
                        SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)) {
        return Image{};
    }
    const ScopedIcon owned(info.hIcon);
    return IconImage(owned.get());
}

// An icon's pixels as IconToBitmap gives them: alpha-0 pixels lose their colour.
inline Image Converted(Image image) {
    for (uint32_t& pixel : image.pixels) {
        if ((pixel >> 24) == 0) pixel = 0;
    }
    return image;
}

// An icon's pixels after IconToBitmap and the fading: every colour value c
// becomes (c + 765) / 4.
inline Image Faded(Image image) {
    image = Converted(image);
    for (uint32_t& pixel : image.pixels) {
        uint32_t faded = pixel & 0xFF000000;
        for (int shift = 0; shift < 24; shift += 8) faded |= ((((pixel >> shift) & 0xFF) + 765) / 4) << shift;
        pixel = faded;
    }
    return image;
}

// Non-premultiplied source-over of `top` onto `bottom`.
inline uint32_t Over(uint32_t top, uint32_t bottom) {
    const double topAlpha = (top >> 24) / 255.0;
    const double bottomAlpha = (bottom >> 24) / 255.0 * (1 - topAlpha);
    const double alpha = topAlpha + bottomAlpha;
    if (alpha == 0) return 0;
    uint32_t result = uint32_t(alpha * 255 + 0.5) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const double value =
            (((top >> shift) & 0xFF) * topAlpha + ((bottom >> shift) & 0xFF) * bottomAlpha) / alpha;
        result |= uint32_t(value + 0.5) << shift;
    }
    return result;
}

// Each of the four bytes within `tolerance` of the other's.
inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// A placeholder file in `folder` whose status stream holds `record` (none
// when empty). Under Wine the stream is a file of its own beside it.
inline std::wstring MakePlaceholder(const std::wstring& folder, const std::wstring& name, const std::string& record) {
    const std::wstring path = folder + L"\\" + name;
    EXPECT_TRUE(WriteTestFile(path, "")) << std::string(name.begin(), name.end());
    if (!record.empty()) {
        EXPECT_TRUE(WriteTestFile(path + L":com.marovek.Orvandel", record));
    }
    return path;
}

inline std::string StatusRecord(int percent) { return "d10:qmx_statusi" + std::to_string(percent) + "ee"; }

// Marks the folder as the root of a synchronised folder whose record holds `record`.
inline void MakeSyncRoot(const std::wstring& folder, const std::string& record) {
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\.tervane").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(folder + L"\\.tervane\\ID", ""));
    ASSERT_TRUE(WriteTestFile(folder + L"\\.tervane\\FolderType", record));
}

inline std::vector<std::wstring> CacheKeys() {
    const ScopedLock lock(&IconCacheLock);
    std::vector<std::wstring> keys;
    for (const auto& entry : IconCache) keys.push_back(entry.first);
    return keys;
}

inline Image CachedImage(const std::wstring& key) {
    const ScopedLock lock(&IconCacheLock);
    return BitmapImage(GetCachedBitmap(key));
}

// GDI+ started for direct calls of the drawing code, and the cache emptied
// before GDI+ goes again.
class GdiplusTest : public ::testing::Test {
protected:
    void SetUp() override { AcquireGdiplus(); }
    void TearDown() override {
        {
            const ScopedLock lock(&IconCacheLock);
            EmptyIconCache();
        }
        ReleaseGdiplus();
    }
};

}  // namespace icontest
