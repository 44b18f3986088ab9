// The pixels of placeholder icons: the fading, the progress ring's geometry at
// each size, and the composition of both, read back from the icons. Expected
// pixels come from the ring's geometry and the shell's own icons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contextmenu/IconConversion.h"
#include "contextmenu/PlaceholderIcon.h"
#include "contextmenu/PixelTestSupport.h"
#include "contextmenu/PlaceholderIconTestSupport.h"
#include "contextmenu/TileIcons.h"

namespace {

using namespace icontest;
using namespace pixeltest;
using namespace tiletest;

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kDisc = 0x96FFFFFF;
constexpr uint32_t kArc = 0xFF00C3FF;
constexpr uint32_t kRing = 0xFFB3B3B3;

// Where the ring of one bitmap size lies: disc and ring rectangles (square)
// and the grey pen's width; the arc's pen is half as wide again.
struct RingLayout {
    int size;
    int discPos, discSize;
    int ringPos, ringSize;
    double pen;
};
const RingLayout kLayout256{256, 35, 179, 53, 143, 16};
const RingLayout kLayout48{48, 6, 33, 10, 26, 3};
const RingLayout kLayout16{16, 2, 11, 3, 8, 1};

enum class Shape { Disc, Arc, Ring, Outside, Unsure };

const char* ShapeName(Shape shape) {
    switch (shape) {
    case Shape::Disc: return "disc";
    case Shape::Arc: return "arc";
    case Shape::Ring: return "ring";
    case Shape::Outside: return "outside";
    default: return "unsure";
    }
}

// What covers the pixel when the arc sweeps `sweep` degrees clockwise from
// -92 degrees (GDI+ angles run clockwise from three o'clock). Pixels within
// `margin` of an edge are left unsure: anti-aliasing and pixel-centre rules
// may differ there.
Shape ShapeAt(const RingLayout& layout, double sweep, int x, int y, double margin) {
    const double ringCentre = layout.ringPos + layout.ringSize / 2.0;
    const double radius = layout.ringSize / 2.0;
    const double discCentre = layout.discPos + layout.discSize / 2.0;
    const double fromRingCentre = std::hypot(x - ringCentre, y - ringCentre);
    const double fromLine = std::fabs(fromRingCentre - radius);
    const double fromDiscCentre = std::hypot(x - discCentre, y - discCentre);
    const double arcHalf = layout.pen * 1.5 / 2;
    const double ringHalf = layout.pen / 2;

    const double angle = std::atan2(y - ringCentre, x - ringCentre) * 180 / kPi;
    const double along = std::fmod(angle + 92 + 720, 360);  // degrees from the arc's start
    const double angularMargin = margin / std::max(fromRingCentre, 1.0) * 180 / kPi;
    // A full circle still has its seam where the pen starts and ends.
    const bool onArc = along > angularMargin && along < sweep - angularMargin;
    const bool offArc = sweep < 360 && along > sweep + angularMargin && along < 360 - angularMargin;

    if (fromLine < arcHalf - margin && onArc) return Shape::Arc;
    if (fromLine < ringHalf - margin && offArc) return Shape::Ring;
    const bool clearOfPens = fromLine > arcHalf + margin || (offArc && fromLine > ringHalf + margin);
    if (fromDiscCentre < layout.discSize / 2.0 - margin && clearOfPens) return Shape::Disc;
    if (fromDiscCentre > layout.discSize / 2.0 + margin && fromLine > arcHalf + margin) return Shape::Outside;
    return Shape::Unsure;
}

// Within `margin` of the arc's stroke.
bool MayBeArc(const RingLayout& layout, double sweep, int x, int y, double margin) {
    const double centre = layout.ringPos + layout.ringSize / 2.0;
    const double fromCentre = std::hypot(x - centre, y - centre);
    if (std::fabs(fromCentre - layout.ringSize / 2.0) > layout.pen * 1.5 / 2 + margin) return false;
    const double along = std::fmod(std::atan2(y - centre, x - centre) * 180 / kPi + 92 + 720, 360);
    const double angularMargin = margin / std::max(fromCentre, 1.0) * 180 / kPi;
    return sweep > 0 && (along < sweep + angularMargin || along > 360 - angularMargin);
}

// The centre of the ring's line at `angle` degrees, on the pixel grid.
POINT OnLine(const RingLayout& layout, double angle) {
    const double centre = layout.ringPos + layout.ringSize / 2.0;
    const double radius = layout.ringSize / 2.0;
    return POINT{LONG(std::lround(centre + radius * std::cos(angle * kPi / 180))),
                 LONG(std::lround(centre + radius * std::sin(angle * kPi / 180)))};
}

double Sweep(int percent) { return percent / 100.0 * 360; }

// The ring's expected pixels over `base` (transparent for a bare ring).
uint32_t Expected(Shape shape, uint32_t base) {
    switch (shape) {
    case Shape::Disc: return Over(kDisc, base);
    case Shape::Arc: return kArc;
    case Shape::Ring: return kRing;
    default: return base;
    }
}

// Compares every pixel whose shape is certain; the disc is translucent, so
// its pixels may be a rounding step off the exact blend.
void ExpectRingPixels(const Image& image, const Image& base, const RingLayout& layout, int percent, double margin) {
    ASSERT_EQ(image.width, layout.size);
    ASSERT_EQ(image.height, layout.size);
    int checked[5] = {};
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Shape shape = ShapeAt(layout, Sweep(percent), x, y, margin);
            if (shape == Shape::Unsure) continue;
            ++checked[int(shape)];
            const uint32_t expected = Expected(shape, base.At(x, y));
            const uint32_t actual = image.At(x, y);
            const bool good = shape == Shape::Disc ? Near(actual, expected, 1) : actual == expected;
            if (!good && ++wrong <= 5) {
                ADD_FAILURE() << layout.size << " px at " << percent << " %: (" << x << ", " << y << ") "
                              << ShapeName(shape) << " is " << Hex(actual) << ", expected " << Hex(expected);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << layout.size << " px at " << percent << " %";
    // And no arc colour beyond the arc, edges included.
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (image.At(x, y) == kArc && !MayBeArc(layout, Sweep(percent), x, y, margin)) {
                ADD_FAILURE() << layout.size << " px at " << percent << " %: arc colour at (" << x << ", " << y
                              << ")";
                return;
            }
        }
    }
    EXPECT_GT(checked[int(Shape::Disc)], 0);
    EXPECT_GT(checked[int(Shape::Outside)], 0);
    EXPECT_EQ(checked[int(Shape::Arc)] > 0, percent > 0) << percent;
    EXPECT_EQ(checked[int(Shape::Ring)] > 0, percent < 100) << percent;
}

// Exact colours of the pens at the four points of the compass on the ring's
// line, and the disc over `base` at the centre: enough for sizes too small for
// a margin.
void ExpectCompassPixels(const Image& image, const Image& base, const RingLayout& layout, int percent) {
    ASSERT_EQ(image.width, layout.size);
    ASSERT_EQ(image.height, layout.size);
    for (double angle : {-90.0, 0.0, 90.0, 180.0}) {
        const double along = std::fmod(angle + 92 + 360, 360);
        const uint32_t expected = percent == 100 || along < Sweep(percent) ? kArc : kRing;
        const POINT point = OnLine(layout, angle);
        EXPECT_EQ(Hex(image.At(point.x, point.y)), Hex(expected))
            << layout.size << " px at " << percent << " %, " << angle << " degrees (" << point.x << ", " << point.y
            << ")";
    }
    const int centre = layout.ringPos + layout.ringSize / 2;
    const uint32_t disc = Over(kDisc, base.At(centre, centre));
    EXPECT_TRUE(Near(image.At(centre, centre), disc, 1)) << Hex(image.At(centre, centre)) << " for " << Hex(disc);
}

Image Transparent(int size) { return Image{size, size, std::vector<uint32_t>(size_t(size) * size, 0)}; }

size_t CountOf(const Image& image, uint32_t colour) {
    size_t count = 0;
    for (uint32_t pixel : image.pixels) count += pixel == colour;
    return count;
}

// A ring drawn on a transparent bitmap, read back through an icon.
Image DrawnRing(int size, int percent) {
    const BitmapPtr bitmap = NewBitmap(size, size, PixelFormat32bppARGB);
    DrawProgressRing(bitmap.get(), percent);
    const ScopedIcon icon(BitmapToIcon(bitmap.get()));
    return IconImage(icon.get());
}

class PlaceholderIconPixels : public GdiplusTest {
protected:
    TempDir dir{L"iconpixels"};
};

TEST_F(PlaceholderIconPixels, FadingMovesEveryColourValueTowardsWhite) {
    const Image image{5, 1, {0xC80080FF, 0x00000000, 0xFFFFFFFF, 0x80010203, 0xFF7F8081}};
    const Image faded{5, 1, {0xC8BFDFFF, 0x00BFBFBF, 0xFFFFFFFF, 0x80BFBFC0, 0xFFDFDFDF}};
    const BitmapPtr bitmap = MakeBitmap(image);
    FadeBitmap(bitmap.get());
    const ScopedIcon icon(BitmapToIcon(bitmap.get()));
    const Image read = IconImage(icon.get());
    ASSERT_EQ(read.pixels.size(), faded.pixels.size());
    for (size_t i = 0; i < faded.pixels.size(); ++i) {
        EXPECT_EQ(Hex(read.pixels[i]), Hex(faded.pixels[i])) << "from " << Hex(image.pixels[i]);
    }
}

TEST_F(PlaceholderIconPixels, RingGeometryAtEachSize) {
    for (int percent : {0, 5, 40, 60, 100}) {
        ExpectRingPixels(DrawnRing(256, percent), Transparent(256), kLayout256, percent, 1.5);
        ExpectRingPixels(DrawnRing(48, percent), Transparent(48), kLayout48, percent, 1.0);
        for (const RingLayout& layout : {kLayout256, kLayout48, kLayout16}) {
            ExpectCompassPixels(DrawnRing(layout.size, percent), Transparent(layout.size), layout, percent);
        }
    }
}

TEST_F(PlaceholderIconPixels, NoRingForANegativePercentOrANullBitmap) {
    const Image ring = DrawnRing(48, -6);
    EXPECT_EQ(CountOf(ring, 0), ring.pixels.size());
    DrawProgressRing(nullptr, 40);
}

TEST_F(PlaceholderIconPixels, CompositionIsTheFadedShellIconUnderTheRing) {
    const Image large = Faded(ShellImageListIcon(L"x.docx", FILE_ATTRIBUTE_NORMAL, SHIL_JUMBO));
    const Image small = Faded(ShellSmallIcon(L"x.docx", FILE_ATTRIBUTE_NORMAL));
    ASSERT_EQ(large.width, 256);
    ASSERT_EQ(small.width, 16);
    const int kNoRing = -100;
    struct Case {
        const char* what;
        std::string status;  // empty: no status stream
        const char* folderRecord;  // null: outside every synchronised folder
        int ring;
    } cases[] = {
        {"40 %", StatusRecord(40), nullptr, 40},
        {"0 %", StatusRecord(0), nullptr, 0},
        {"100 %", StatusRecord(100), nullptr, 100},
        {"unknown, outside every folder", "", nullptr, 0},
        {"unknown, folder without mode", "", "d4:modei0ee", 0},
        {"unknown, folder with mode", "", "d4:modei1ee", kNoRing},
        {"40 %, folder with mode", StatusRecord(40), "d4:modei1ee", 40},
        {"stored -5, read as -6", StatusRecord(-5), nullptr, kNoRing},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring folder = dir.Path() + L"\\" + std::to_wstring(index++);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        if (c.folderRecord) MakeSyncRoot(folder, c.folderRecord);
        const std::wstring path = MakePlaceholder(folder, L"report.docx.mvka", c.status);
        const ScopedIcon largeIcon(ComposePlaceholderIcon(path, true));
        const ScopedIcon smallIcon(ComposePlaceholderIcon(path, false));
        const Image largeImage = IconImage(largeIcon.get());
        const Image smallImage = IconImage(smallIcon.get());
        if (c.ring == kNoRing) {
            EXPECT_TRUE(largeImage.pixels == large.pixels);
            EXPECT_TRUE(smallImage.pixels == small.pixels);
            continue;
        }
        ExpectRingPixels(largeImage, large, kLayout256, c.ring, 1.5);
        ExpectCompassPixels(smallImage, small, kLayout16, c.ring);
        // The base's colours are all 191 or more: these come from the ring alone.
        EXPECT_EQ(CountOf(largeImage, kArc) > 0, c.ring > 0);
        // At 100 % only the seam where the pen starts and ends may show grey.
        const size_t grey = CountOf(largeImage, kRing);
        if (c.ring < 100) {
            EXPECT_GT(grey, 0u);
        } else {
            EXPECT_LT(grey, 20u) << "grey beyond the seam";
        }
    }
    // The ring of a negative percent is drawn as nothing and cached all the
    // same, under the one key of every negative percent.
    const Image empty = CachedImage(L"-1L");
    EXPECT_EQ(empty.width, 256);
    EXPECT_EQ(CountOf(empty, 0), empty.pixels.size());
}

// The icon the shell hands out for the type, for the scope; the shell's own
// is still fetched.
class ShellIconStandIn {
public:
    explicit ShellIconStandIn(HICON icon) { OverrideShellIcon(icon); }
    ~ShellIconStandIn() { OverrideShellIcon(nullptr); }
    ShellIconStandIn(const ShellIconStandIn&) = delete;
    ShellIconStandIn& operator=(const ShellIconStandIn&) = delete;
};

// A legacy file-type icon, whose shape lies in its mask alone, gives the same
// placeholder icon as the same picture with alpha: faded, ring or none.
TEST_F(PlaceholderIconPixels, IconsOfEveryFormatAreFadedInTheirShape) {
    const std::wstring selective = dir.Path() + L"\\selective";
    ASSERT_TRUE(CreateDirectoryW(selective.c_str(), nullptr));
    MakeSyncRoot(selective, "d4:modei1ee");
    const std::wstring bare = MakePlaceholder(selective, L"old.doc.mvka", "");
    const std::wstring ringed = MakePlaceholder(dir.Path(), L"old.doc.mvka", StatusRecord(40));
    const Image base = Faded(TilesImage(48));
    for (const TileFormat& format : kTileFormats) {
        SCOPED_TRACE(format.name);
        const std::wstring file = dir.Path() + L"\\tiles.ico";
        ASSERT_TRUE(WriteTileIcon(format, file));
        const ScopedIcon icon = LoadIconFile(file, 48);
        ASSERT_TRUE(icon);
        const ShellIconStandIn standIn(icon.get());
        for (bool large : {true, false}) {
            SCOPED_TRACE(large ? "large" : "small");
            {
                const ScopedLock lock(&IconCacheLock);
                EmptyIconCache();
            }
            const ScopedIcon withoutRing(ComposePlaceholderIcon(bare, large));
            EXPECT_EQ(Hex(IconImage(withoutRing.get())), Hex(base));
            const ScopedIcon withRing(ComposePlaceholderIcon(ringed, large));
            ExpectRingPixels(IconImage(withRing.get()), base, kLayout48, 40, 1.0);
        }
    }
}

TEST_F(PlaceholderIconPixels, CachedRingIsScaledOntoAnotherSize) {
    const std::wstring docx = MakePlaceholder(dir.Path(), L"a.docx.mvka", StatusRecord(40));
    ScopedIcon(ComposePlaceholderIcon(docx, true));
    ASSERT_EQ(CachedImage(L"40L").width, 256);
    // A base of another size under the same size class, as the cache would
    // hold it after the shell's jumbo size changed.
    const uint32_t grey = 0xFFC8C8C8;
    {
        const ScopedLock lock(&IconCacheLock);
        PutCachedBitmap(L".txtL", MakeBitmap(Image{48, 48, std::vector<uint32_t>(48 * 48, grey)}));
    }
    const std::wstring txt = MakePlaceholder(dir.Path(), L"b.txt.mvka", StatusRecord(40));
    const ScopedIcon icon(ComposePlaceholderIcon(txt, true));
    const Image image = IconImage(icon.get());
    ASSERT_EQ(image.width, 48);
    EXPECT_EQ(CachedImage(L"40L").width, 256) << "the ring stays the size it was drawn in";
    // Scaled by 48 / 256 the ring lies where the 48 px geometry puts it; the
    // scaling blends only the pens' edges.
    for (double angle : {-90.0, 0.0, 90.0, 180.0}) {
        const POINT point = OnLine(kLayout48, angle);
        const uint32_t expected = std::fmod(angle + 92 + 360, 360) < 144 ? kArc : kRing;
        EXPECT_TRUE(Near(image.At(point.x, point.y), expected, 24))
            << angle << " degrees: " << Hex(image.At(point.x, point.y));
    }
    EXPECT_TRUE(Near(image.At(23, 23), Over(kDisc, grey), 2)) << Hex(image.At(23, 23));
    EXPECT_EQ(Hex(image.At(0, 0)), Hex(grey));
}

}  // namespace
