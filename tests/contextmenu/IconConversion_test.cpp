// Icons to ARGB bitmaps and back, pixel for pixel, with icons built here.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "contextmenu/GdiplusUse.h"
#include "contextmenu/IconConversion.h"
#include "contextmenu/PixelTestSupport.h"

namespace {

using namespace pixeltest;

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
