// Placeholder files with their status streams, selective synchronised
// folders, the shell's icons and the expected pixels of the placeholder icons.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "contextmenu/GdiOwners.h"
#include "contextmenu/GdiplusUse.h"
#include "contextmenu/IconCache.h"
#include "contextmenu/PixelTestSupport.h"
#include "core/ComPtr.h"
#include "fs/util/TestFiles.h"
#include "shellext/SyncTreeTestSupport.h"
#include "util/ScopedLock.h"

namespace icontest {

// The shell's own icons, fetched here the way the shell hands them out.
inline pixeltest::Image ShellImageListIcon(const std::wstring& name, DWORD attributes, int list) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)) {
        return pixeltest::Image{};
    }
    ComPtr<IImageList> images;
    if (FAILED(SHGetImageList(list, __uuidof(IImageList), images.put_void()))) return pixeltest::Image{};
    HICON icon = nullptr;
    images->GetIcon(info.iIcon, ILD_NORMAL, &icon);
    const ScopedIcon owned(icon);
    return pixeltest::IconImage(owned.get());
}

inline pixeltest::Image ShellSmallIcon(const std::wstring& name, DWORD attributes) {
    SHFILEINFOW info{};
    if (!SHGetFileInfoW(name.c_str(), attributes, &info, sizeof info,
                        SHGFI_ICON | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)) {
        return pixeltest::Image{};
    }
    const ScopedIcon owned(info.hIcon);
    return pixeltest::IconImage(owned.get());
}

// An icon's pixels after IconToBitmap and the fading: every colour value c
// becomes (c + 765) / 4.
inline pixeltest::Image Faded(pixeltest::Image image) {
    image = pixeltest::Converted(image);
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

using synctest::StatusRecord;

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

inline pixeltest::Image CachedImage(const std::wstring& key) {
    const ScopedLock lock(&IconCacheLock);
    return pixeltest::BitmapImage(GetCachedBitmap(key));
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
