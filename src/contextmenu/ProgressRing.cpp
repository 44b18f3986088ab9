#include "contextmenu/PlaceholderIcon.h"

#include "shellext/Log.h"

namespace {

constexpr Gdiplus::ARGB kDiscColour = 0x96FFFFFF;  // white, alpha 150
constexpr Gdiplus::ARGB kRingColour = 0xFFB3B3B3;  // opaque grey
constexpr Gdiplus::ARGB kArcColour = 0xFF00C3FF;   // opaque blue
// GDI+ angles run clockwise from three o'clock: the arc starts just before twelve.
constexpr Gdiplus::REAL kArcStart = -92.0f;

// A single-precision product cut towards zero. The store drops the excess
// precision that x87 arithmetic would otherwise keep.
int CutProduct(float size, float factor) {
    volatile float product = size * factor;
    return int(product);
}

struct RingGeometry {
    int ringPos, ringSize, penBase, discPos, discSize;
};

// 256 x 256: disc (35, 35, 179, 179), ring (53, 53, 143, 143), pens 16 and 24.
RingGeometry RingGeometryOf(Gdiplus::Bitmap* bitmap) {
    const float width = float(bitmap->GetWidth());
    const float height = float(bitmap->GetHeight());
    return RingGeometry{CutProduct(width, 0.21f), CutProduct(height, 0.56f), CutProduct(height, 0.0625f),
                        CutProduct(width, 0.14f), CutProduct(height, 0.7f)};
}

}  // namespace

void DrawProgressRing(Gdiplus::Bitmap* bitmap, int32_t percent) {
    if (!bitmap || percent < 0) return;
    const RingGeometry ring = RingGeometryOf(bitmap);
    WriteLog(L"Drawing circle with %d status", percent);

    Gdiplus::Graphics graphics(bitmap);
    const Gdiplus::SolidBrush discBrush{Gdiplus::Color(kDiscColour)};
    graphics.FillEllipse(&discBrush, ring.discPos, ring.discPos, ring.discSize, ring.discSize);
    const Gdiplus::Pen ringPen(Gdiplus::Color(kRingColour), Gdiplus::REAL(ring.penBase));
    graphics.DrawEllipse(&ringPen, ring.ringPos, ring.ringPos, ring.ringSize, ring.ringSize);
    const Gdiplus::Pen arcPen(Gdiplus::Color(kArcColour), Gdiplus::REAL(ring.penBase * 1.5));
    const Gdiplus::REAL sweep = Gdiplus::REAL(percent) / 100.0f * 360.0f;
    graphics.DrawArc(&arcPen, ring.ringPos, ring.ringPos, ring.ringSize, ring.ringSize, kArcStart, sweep);
}
