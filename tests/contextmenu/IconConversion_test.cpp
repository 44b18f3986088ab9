// Icons to ARGB bitmaps and back, pixel for pixel, with icons built here.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "contextmenu/GdiplusUse.h"
#include "contextmenu/IconConversion.h"
#include "contextmenu/PixelTestSupport.h"
#include "contextmenu/TileIcons.h"

namespace {

using namespace pixeltest;
using namespace tiletest;

// The distinct pixels of a w x h image: the top-left one red, the rest a
// pattern of alpha 0, 128 and 255.
Image PatternImage(int width, int height) {
    Image image{width, height, {}};
    const uint32_t colours[] = {0x80336699, 0xFF00FF00, 0x00000000, 0x8000FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (int i = 0; i < width * height; ++i) image.pixels.push_back(colours[i % 6] ^ (uint32_t(i) & 0x0F));
    image.pixels[0] = 0xFFFF0000;
    return image;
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
    EXPECT_EQ(Hex(BitmapImage(bitmap.get())), Hex(Converted(image)));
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
    EXPECT_EQ(Hex(IconImage(back.get())), Hex(Converted(image)));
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

// Icon files drawn by our script, loaded as the shell loads them: those
// without alpha come out as 32 bits with every alpha byte 0, their shape in
// the mask alone.
TEST_F(IconConversion, IconFilesOfEveryFormatKeepTheirShape) {
    TempDir dir(L"iconformats");
    for (const TileFormat& format : kTileFormats) {
        SCOPED_TRACE(format.name);
        const std::wstring path = dir.Path() + L"\\tiles.ico";
        ASSERT_TRUE(WriteTileIcon(format, path));
        for (int size : kTileSizes) {
            SCOPED_TRACE(size);
            const ScopedIcon icon = LoadIconFile(path, size);
            ASSERT_TRUE(icon);
            if (!format.alpha) {
                for (uint32_t pixel : IconImage(icon.get()).pixels) ASSERT_EQ(pixel >> 24, 0u) << "an icon with alpha";
            }
            const BitmapPtr bitmap(IconToBitmap(icon.get()));
            ASSERT_TRUE(bitmap);
            EXPECT_EQ(Hex(BitmapImage(bitmap.get())), Hex(TilesImage(size)));
        }
    }
}

// Icons built here: the mask counts only where not one colour pixel has alpha.
TEST_F(IconConversion, MaskGivesTheShapeOnlyWithoutAlpha) {
    // Alpha 0 throughout; a colour under a set mask bit is still dropped.
    const Image noAlpha{3, 2, {0x00102030, 0x00FFFFFF, 0x00000000, 0x00405060, 0x00708090, 0x00A0B0C0}};
    const std::vector<bool> clear = {false, true, false, true, false, false};
    const Image shaped{3, 2, {0xFF102030, 0x00000000, 0xFF000000, 0x00000000, 0xFF708090, 0xFFA0B0C0}};
    Image oneAlpha = noAlpha;
    oneAlpha.pixels[4] = 0x80708090;
    const ScopedBitmap mask = MakeMask(3, 2, clear);
    struct {
        const char* what;
        Image image;
        WORD bitCount;
        Image expected;
    } cases[] = {
        {"32 bits, every alpha 0", noAlpha, 32, shaped},
        {"24 bits", noAlpha, 24, shaped},
        // One pixel with alpha keeps the alpha path: the mask is not read.
        {"32 bits, one pixel with alpha", oneAlpha, 32, Converted(oneAlpha)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedIcon icon = MakeIcon(c.image, c.bitCount, mask.get());
        ASSERT_TRUE(icon);
        const BitmapPtr fromIcon(IconToBitmap(icon.get()));
        EXPECT_EQ(Hex(BitmapImage(fromIcon.get())), Hex(c.expected));
        // Handed the bitmaps themselves, at the depth given.
        const ScopedBitmap colour = MakeDib(c.image, c.bitCount);
        const BitmapPtr fromBitmaps(IconColourToBitmap(colour.get(), mask.get()));
        EXPECT_EQ(Hex(BitmapImage(fromBitmaps.get())), Hex(c.expected));
        EXPECT_EQ(GetObjectType(colour.get()), DWORD(OBJ_BITMAP)) << "the caller's bitmap was freed";
        EXPECT_EQ(GetObjectType(mask.get()), DWORD(OBJ_BITMAP)) << "the caller's mask was freed";
    }
}

TEST_F(IconConversion, WithoutAlphaAndWithoutAFittingMaskThereIsNoShape) {
    const Image image{4, 2, Pixels(8, 0x00336699)};
    const ScopedBitmap colour = MakeDib(image, 24);
    const ScopedBitmap narrow = MakeMask(3, 2, std::vector<bool>(6));
    const ScopedBitmap tall = MakeMask(4, 4, std::vector<bool>(16));
    const size_t before = GdiObjectHeadroom();
    EXPECT_EQ(IconColourToBitmap(colour.get(), nullptr), nullptr);
    EXPECT_EQ(IconColourToBitmap(colour.get(), narrow.get()), nullptr);
    EXPECT_EQ(IconColourToBitmap(colour.get(), tall.get()), nullptr);
    EXPECT_EQ(GdiObjectHeadroom(), before);
}

TEST_F(IconConversion, BitmapThatCannotBeLockedGivesAnOpaqueWhiteIcon) {
    const BitmapPtr bitmap = MakeBitmap(PatternImage(8, 6));
    ASSERT_TRUE(bitmap);
    // A bitmap locked already cannot be locked again.
    const ScopedBitmapLock held(bitmap.get(), Gdiplus::ImageLockModeRead, PixelFormat32bppARGB);
    ASSERT_TRUE(held.locked());
    const Image white{8, 6, Pixels(48, 0xFFFFFFFF)};
    // The first use of the screen's device context keeps a few objects for good.
    ScopedIcon(BitmapToIcon(bitmap.get()));
    const size_t before = GdiObjectHeadroom();
    for (int round = 0; round < 10; ++round) {
        const ScopedIcon icon(BitmapToIcon(bitmap.get()));
        ASSERT_TRUE(icon);
        EXPECT_EQ(Hex(IconImage(icon.get())), Hex(white));
    }
    EXPECT_EQ(GdiObjectHeadroom(), before);
}

TEST_F(IconConversion, ManyConversionsLeakNothing) {
    const ScopedIcon icon = MakeIcon(PatternImage(256, 256));
    ASSERT_TRUE(icon);
    // Its shape comes from the mask.
    const ScopedIcon noAlpha = MakeIcon(PatternImage(256, 256), 24);
    ASSERT_TRUE(noAlpha);
    const ScopedBitmap colour24 = MakeDib(PatternImage(16, 16), 24);
    const BitmapPtr rgb = MakeBitmap(PatternImage(16, 16), PixelFormat24bppRGB);
    auto convert = [&] {
        const BitmapPtr bitmap(IconToBitmap(icon.get()));
        ASSERT_TRUE(bitmap);
        ScopedIcon back(BitmapToIcon(bitmap.get()));
        ASSERT_TRUE(back);
        ASSERT_TRUE(BitmapPtr(IconToBitmap(noAlpha.get())));
        ScopedIcon white(BitmapToIcon(rgb.get()));
        ASSERT_TRUE(white);
        ASSERT_EQ(IconColourToBitmap(colour24.get(), nullptr), nullptr);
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
