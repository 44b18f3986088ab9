// Icons to ARGB bitmaps and back, pixel for pixel, with icons built here.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "contextmenu/GdiplusUse.h"
#include "contextmenu/IconConversion.h"

namespace {

// 0xAARRGGBB, top row first.
using Pixels = std::vector<uint32_t>;

struct Image {
    int width = 0;
    int height = 0;
    Pixels pixels;
};

std::string Hex(const Image& image) {
    std::string text = std::to_string(image.width) + "x" + std::to_string(image.height) + ":";
    char pixel[10];
    for (uint32_t value : image.pixels) {
        std::snprintf(pixel, sizeof pixel, " %08X", value);
        text += pixel;
    }
    return text;
}

// A DIB section of 24 or 32 bits per pixel holding the image.
ScopedBitmap MakeDib(const Image& image, WORD bitCount) {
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
            const uint32_t value = image.pixels[size_t(y) * image.width + x];
            uint8_t* pixel = static_cast<uint8_t*>(bits) + y * stride + x * bytesPerPixel;
            for (size_t byte = 0; byte < bytesPerPixel; ++byte) pixel[byte] = uint8_t(value >> (8 * byte));
        }
    }
    return dib;
}

ScopedIcon MakeIcon(const Image& image, WORD bitCount = 32) {
    const ScopedBitmap colour = MakeDib(image, bitCount);
    const ScopedBitmap mask(CreateBitmap(image.width, image.height, 1, 1, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    return ScopedIcon(CreateIconIndirect(&info));
}

// The colour pixels of an icon as GetDIBits gives them.
Image IconImage(HICON icon) {
    Image image;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return image;
    const ScopedBitmap colour(info.hbmColor);
    const ScopedBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    if (!colour || !GetObjectW(colour.get(), sizeof bitmap, &bitmap)) return image;
    BITMAPINFO request{};
    request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    request.bmiHeader.biWidth = bitmap.bmWidth;
    request.bmiHeader.biHeight = -bitmap.bmHeight;
    request.bmiHeader.biPlanes = 1;
    request.bmiHeader.biBitCount = 32;
    request.bmiHeader.biCompression = BI_RGB;
    Pixels pixels(size_t(bitmap.bmWidth) * bitmap.bmHeight);
    const ScopedScreenDC screen;
    if (GetDIBits(screen.get(), colour.get(), 0, bitmap.bmHeight, pixels.data(), &request, DIB_RGB_COLORS) !=
        bitmap.bmHeight) {
        return image;
    }
    return Image{bitmap.bmWidth, bitmap.bmHeight, pixels};
}

WORD ColourBitCount(HICON icon) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return 0;
    const ScopedBitmap colour(info.hbmColor);
    const ScopedBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    return colour && GetObjectW(colour.get(), sizeof bitmap, &bitmap) ? bitmap.bmBitsPixel : 0;
}

Image BitmapImage(Gdiplus::Bitmap* bitmap) {
    const ScopedBitmapLock locked(bitmap, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
    if (!locked.locked()) return Image{};
    const Gdiplus::BitmapData& data = locked.data();
    Image image{int(data.Width), int(data.Height), {}};
    for (UINT y = 0; y < data.Height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data.Scan0) + y * data.Stride);
        image.pixels.insert(image.pixels.end(), row, row + data.Width);
    }
    return image;
}

// A bitmap of the image in the given format (GDI+ converts the pixels).
BitmapPtr MakeBitmap(const Image& image, Gdiplus::PixelFormat format = PixelFormat32bppARGB) {
    BitmapPtr bitmap = NewBitmap(image.width, image.height, format);
    if (!bitmap) return bitmap;
    Gdiplus::Rect whole(0, 0, image.width, image.height);
    Gdiplus::BitmapData data{};
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) != Gdiplus::Ok) {
        return nullptr;
    }
    for (int y = 0; y < image.height; ++y) {
        uint8_t* row = static_cast<uint8_t*>(data.Scan0) + y * data.Stride;
        std::memcpy(row, &image.pixels[size_t(y) * image.width], size_t(image.width) * 4);
    }
    bitmap->UnlockBits(&data);
    return bitmap;
}

// The distinct pixels of a w x h image: the top-left one red, the rest a
// pattern of alpha 0, 128 and 255.
Image PatternImage(int width, int height) {
    Image image{width, height, {}};
    const uint32_t colours[] = {0x80336699, 0xFF00FF00, 0x00000000, 0x8000FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < width * height; ++i) image.pixels.push_back(colours[i % 6] ^ (uint32_t(i) & 0x0F));
    image.pixels[0] = 0xFFFF0000;
    return image;
}

// The image drawn into a transparent one: what has no alpha has no colour either.
Image DrawnOverTransparency(Image image) {
    for (uint32_t& pixel : image.pixels) {
        if ((pixel >> 24) == 0) pixel = 0;
    }
    return image;
}

// GDI objects that can still be made: exact under Wine, where the usual
// counters read 0. Each freed object makes room for one more.
size_t GdiObjectHeadroom() {
    std::vector<HBITMAP> made;
    while (HBITMAP bitmap = CreateBitmap(1, 1, 1, 1, nullptr)) made.push_back(bitmap);
    for (HBITMAP bitmap : made) DeleteObject(bitmap);
    return made.size();
}

size_t PagefileUsage() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

class IconConversion : public ::testing::Test {
protected:
    void SetUp() override { AcquireGdiplus(); }
    void TearDown() override { ReleaseGdiplus(); }
};

TEST_F(IconConversion, IconToBitmapKeepsEveryPixelWithItsAlpha) {
    const Image image = PatternImage(5, 3);
    const ScopedIcon icon = MakeIcon(image);
    ASSERT_TRUE(icon);
    const BitmapPtr bitmap(IconToBitmap(icon.get()));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppARGB);
    EXPECT_EQ(Hex(BitmapImage(bitmap.get())), Hex(DrawnOverTransparency(image)));
    // The icon stays the caller's.
    EXPECT_EQ(Hex(IconImage(icon.get())), Hex(image));
}

TEST_F(IconConversion, BitmapToIconCopiesEveryPixelUprightAndUnchanged) {
    for (const Image& image : {PatternImage(5, 3), PatternImage(1, 4), PatternImage(48, 48)}) {
        const BitmapPtr bitmap = MakeBitmap(image);
        ASSERT_TRUE(bitmap);
        const ScopedIcon icon(BitmapToIcon(bitmap.get()));
        ASSERT_TRUE(icon);
        EXPECT_EQ(Hex(IconImage(icon.get())), Hex(image));
    }
}

TEST_F(IconConversion, RoundTripKeepsAlpha) {
    const Image image = PatternImage(32, 32);
    const ScopedIcon icon = MakeIcon(image);
    const BitmapPtr bitmap(IconToBitmap(icon.get()));
    ASSERT_TRUE(bitmap);
    const ScopedIcon back(BitmapToIcon(bitmap.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(Hex(IconImage(back.get())), Hex(DrawnOverTransparency(image)));
}

TEST_F(IconConversion, BitmapOfAnotherFormatGivesAnOpaqueWhiteIcon) {
    const Image image = PatternImage(4, 3);
    const Image white{4, 3, Pixels(12, 0xFFFFFFFF)};
    for (Gdiplus::PixelFormat format :
         {PixelFormat24bppRGB, PixelFormat32bppRGB, PixelFormat32bppPARGB, PixelFormat16bppRGB565}) {
        const BitmapPtr bitmap = MakeBitmap(image, format);
        ASSERT_TRUE(bitmap) << format;
        const ScopedIcon icon(BitmapToIcon(bitmap.get()));
        ASSERT_TRUE(icon) << format;
        EXPECT_EQ(Hex(IconImage(icon.get())), Hex(white)) << std::hex << format;
    }
}

TEST_F(IconConversion, NothingToConvertGivesNullAndLeavesNoObject) {
    ScopedIcon made = MakeIcon(PatternImage(2, 2));
    ASSERT_TRUE(made);
    const HICON destroyed = made.release();
    DestroyIcon(destroyed);
    // A monochrome icon: its mask holds both halves, and there is no colour bitmap.
    const ScopedBitmap mask(CreateBitmap(4, 8, 1, 1, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    const ScopedIcon monochrome(CreateIconIndirect(&info));
    ASSERT_TRUE(monochrome);

    const size_t before = GdiObjectHeadroom();
    EXPECT_EQ(IconToBitmap(nullptr), nullptr);
    EXPECT_EQ(BitmapToIcon(nullptr), nullptr);
    EXPECT_EQ(IconToBitmap(destroyed), nullptr);
    // GetIconInfo hands out the mask, which must be freed again.
    EXPECT_EQ(IconToBitmap(monochrome.get()), nullptr);
    EXPECT_EQ(GdiObjectHeadroom(), before);
}

TEST_F(IconConversion, ColourBitmapBelow32BitsGivesNull) {
    // Its rows are shorter than an ARGB view of them would read.
    const ScopedBitmap dib = MakeDib(PatternImage(5, 3), 24);
    ASSERT_TRUE(dib);
    EXPECT_EQ(IconColourToBitmap(dib.get()), nullptr);
    EXPECT_EQ(GetObjectType(dib.get()), DWORD(OBJ_BITMAP)) << "the caller's bitmap was freed";
}

TEST_F(IconConversion, IconOf24BitsGivesNull) {
    const ScopedIcon icon = MakeIcon(PatternImage(5, 3), 24);
    ASSERT_TRUE(icon);
    if (ColourBitCount(icon.get()) == 32) {
        GTEST_SKIP() << "this platform keeps every icon's colour bitmap at 32 bits (Wine does)";
    }
    EXPECT_EQ(IconToBitmap(icon.get()), nullptr);
}

TEST_F(IconConversion, LockedBitmapGivesNullAndFreesWhatWasMade) {
    const Image image = PatternImage(8, 8);
    const BitmapPtr bitmap = MakeBitmap(image);
    ASSERT_TRUE(bitmap);
    const ScopedBitmapLock held(bitmap.get(), Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
    ASSERT_TRUE(held.locked());
    // The first use of the screen's device context keeps a few objects for good.
    EXPECT_EQ(BitmapToIcon(bitmap.get()), nullptr);
    const size_t before = GdiObjectHeadroom();
    for (int round = 0; round < 10; ++round) EXPECT_EQ(BitmapToIcon(bitmap.get()), nullptr);
    EXPECT_EQ(GdiObjectHeadroom(), before);
}

TEST_F(IconConversion, ManyConversionsLeakNothing) {
    const ScopedIcon icon = MakeIcon(PatternImage(256, 256));
    ASSERT_TRUE(icon);
    const ScopedBitmap colour24 = MakeDib(PatternImage(16, 16), 24);
    const BitmapPtr rgb = MakeBitmap(PatternImage(16, 16), PixelFormat24bppRGB);
    auto convert = [&] {
        const BitmapPtr bitmap(IconToBitmap(icon.get()));
        ASSERT_TRUE(bitmap);
        ScopedIcon back(BitmapToIcon(bitmap.get()));
        ASSERT_TRUE(back);
        ScopedIcon white(BitmapToIcon(rgb.get()));
        ASSERT_TRUE(white);
        ASSERT_EQ(IconColourToBitmap(colour24.get()), nullptr);
    };
    // The first rounds grow the heap a little; after them it stays flat.
    for (int round = 0; round < 20; ++round) convert();
    const size_t headroom = GdiObjectHeadroom();
    const size_t usage = PagefileUsage();
    for (int round = 0; round < 100; ++round) convert();
    EXPECT_EQ(GdiObjectHeadroom(), headroom) << "GDI objects left behind";
    // One leaked 256 x 256 bitmap per round would be 25 MiB.
    EXPECT_LT(PagefileUsage(), usage + (8u << 20)) << "memory left behind";
}

}  // namespace
