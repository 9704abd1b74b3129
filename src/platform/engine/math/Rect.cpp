/*
 * Tests points and rectangles against half-open bounds, flipping negative sizes first when asked.
 */
#include "platform/engine/math/Rect.h"

namespace torvex {

namespace {

// The rectangle with non-negative width and height covering the same area.
Rect Ordered(const Rect& r) {
    Rect o = r;
    if (o.width < 0.0f) {
        // The corner moves before the sign flips: x = 5 with width -3 becomes x = 2 with width 3.
        o.x += o.width;
        o.width = -o.width;
    }
    if (o.height < 0.0f) {
        o.y += o.height;
        o.height = -o.height;
    }
    return o;
}

}  // namespace

bool Rect::Contains(Vec2 p, bool allowInverse) const {
    const Rect r = allowInverse ? Ordered(*this) : *this;
    return p.x >= r.XMin() && p.x < r.XMax() && p.y >= r.YMin() && p.y < r.YMax();
}

bool Rect::Overlaps(const Rect& o, bool allowInverse) const {
    const Rect a = allowInverse ? Ordered(*this) : *this;
    const Rect b = allowInverse ? Ordered(o) : o;
    // Strict comparisons mean that rectangles sharing just an edge do not overlap.
    return b.XMax() > a.XMin() && b.XMin() < a.XMax() && b.YMax() > a.YMin() &&
           b.YMin() < a.YMax();
}

}  // namespace torvex
