/*
 * Does tests and set operations on axis-aligned rectangles stored as x, y, width and height.
 * Equality allows 1e-12 per field. Containment and touching count shared edges, while intersects
 * does not. intersect, unite, expand and scale return new rectangles; include grows this one in
 * place.
 */
#include "math/Rect.h"

#include <algorithm>
#include <cmath>

namespace Tavrolin::Fill {

namespace {
constexpr double kTolerance = 1e-12;
} // namespace

bool Rect::operator==(const Rect& o) const {
    return std::fabs(x - o.x) <= kTolerance && std::fabs(y - o.y) <= kTolerance &&
           std::fabs(width - o.width) <= kTolerance && std::fabs(height - o.height) <= kTolerance;
}

bool Rect::containsPoint(Vec2 p) const { return x <= p.x && p.x <= x + width && y <= p.y && p.y <= y + height; }

bool Rect::containsRect(Rect r) const {
    return r.x >= x && r.y >= y && x + width >= r.x + r.width && y + height >= r.y + r.height;
}

// Strict comparisons: (0,0,10,10) and (10,0,5,5) share only an edge, so intersects is false while
// touches is true.
bool Rect::intersects(Rect r) const {
    return x < r.x + r.width && y < r.y + r.height && r.x < x + width && r.y < y + height;
}

bool Rect::touches(Rect r) const {
    return x <= r.x + r.width && y <= r.y + r.height && r.x <= x + width && r.y <= y + height;
}

// When the rectangles do not overlap, the width or height comes out zero or negative.
Rect Rect::intersect(Rect r) const {
    const double left = std::max(x, r.x);
    const double top = std::max(y, r.y);
    return Rect(left, top, std::min(getRight(), r.getRight()) - left, std::min(getBottom(), r.getBottom()) - top);
}

Rect Rect::unite(Rect r) const {
    const double left = std::min(x, r.x);
    const double top = std::min(y, r.y);
    return Rect(left, top, std::max(getRight(), r.getRight()) - left, std::max(getBottom(), r.getBottom()) - top);
}

// Grows the bounds just enough to cover p; a point already inside leaves them unchanged.
void Rect::include(Vec2 p) {
    const double left = std::min(p.x, x);
    const double top = std::min(p.y, y);
    const double right = std::max(x + width, p.x);
    const double bottom = std::max(y + height, p.y);
    *this = Rect(left, top, right - left, bottom - top);
}

Rect Rect::getInclude(Vec2 p) const {
    Rect r(*this);
    r.include(p);
    return r;
}

Rect Rect::expand(Vec2 d) const { return Rect(x - d.x, y - d.y, width + 2 * d.x, height + 2 * d.y); }

Rect Rect::expand(float s) const {
    const double d = s;
    return Rect(x - d, y - d, width + 2 * d, height + 2 * d);
}

// Each side moves out by (s - 1) times the size, so the width becomes width (2 sx - 1). Example:
// width 10 and sx 2 give gx 10, x moved left by 10 and width 30.
Rect Rect::scale(float sx, float sy) const {
    const double gx = static_cast<double>(sx) * width - width;
    const double gy = static_cast<double>(sy) * height - height;
    return Rect(x - gx, y - gy, width + 2 * gx, height + 2 * gy);
}

} // namespace Tavrolin::Fill
