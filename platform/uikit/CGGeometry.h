#pragma once
// Stands for CoreGraphics' geometry types as views use them: points, sizes and rectangles in
// points, y growing downwards as in UIKit, affine transforms, and UIKit's edge insets.
// Coordinates are floats (CGFloat is a double on 64-bit iOS; nothing here needs more than a
// float's precision for screen positions). The functions keep CoreGraphics' names and meanings:
// CGAffineTransformConcat(t1, t2) applies t1 first, CGAffineTransformTranslate(t, ...) applies
// the translation first and t after it.

#include <algorithm>
#include <cmath>

namespace velmo::platform {

struct CGPoint {
    float x = 0, y = 0;
    bool operator==(const CGPoint&) const = default;
};
struct CGSize {
    float width = 0, height = 0;
    bool operator==(const CGSize&) const = default;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect& other) const = default;
    // Half-open: the left and top edges are inside, the right and bottom ones are not.
    bool contains(CGPoint p) const {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width &&
               p.y < origin.y + size.height;
    }
    float minX() const { return std::min(origin.x, origin.x + size.width); }
    float minY() const { return std::min(origin.y, origin.y + size.height); }
    float maxX() const { return std::max(origin.x, origin.x + size.width); }
    float maxY() const { return std::max(origin.y, origin.y + size.height); }
    float midX() const { return origin.x + size.width / 2; }
    float midY() const { return origin.y + size.height / 2; }
    bool isEmpty() const { return !(size.width != 0 && size.height != 0); }
};
inline CGRect CGRectMake(float x, float y, float width, float height) {
    return CGRect{{x, y}, {width, height}};
}
inline CGRect CGRectInset(CGRect r, float dx, float dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}
inline CGRect CGRectOffset(CGRect r, float dx, float dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
// The overlap of two rectangles; empty (zero size at the first's origin) when they do not meet.
inline CGRect CGRectIntersection(CGRect a, CGRect b) {
    float left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
    float right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
    if (!(right > left) || !(bottom > top))
        return CGRectMake(a.origin.x, a.origin.y, 0, 0);
    return CGRectMake(left, top, right - left, bottom - top);
}
inline bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIntersection(a, b).isEmpty(); }
// The smallest rectangle holding both; an empty rectangle adds nothing.
inline CGRect CGRectUnion(CGRect a, CGRect b) {
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    float left = std::min(a.minX(), b.minX()), top = std::min(a.minY(), b.minY());
    return CGRectMake(left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top);
}

// UIEdgeInsets: distances inwards from each edge (negative values reach outwards).
struct UIEdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};
inline UIEdgeInsets UIEdgeInsetsMake(float top, float left, float bottom, float right) {
    return UIEdgeInsets{top, left, bottom, right};
}
inline CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets insets) {
    return CGRectMake(r.origin.x + insets.left, r.origin.y + insets.top, r.size.width - insets.left - insets.right,
                      r.size.height - insets.top - insets.bottom);
}

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct CGAffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
    bool isIdentity() const { return *this == CGAffineTransform{}; }
};
inline constexpr CGAffineTransform CGAffineTransformIdentity{};
inline CGAffineTransform CGAffineTransformMakeTranslation(float tx, float ty) { return {1, 0, 0, 1, tx, ty}; }
inline CGAffineTransform CGAffineTransformMakeScale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
// Radians; positive angles turn x towards y, clockwise on the screen.
inline CGAffineTransform CGAffineTransformMakeRotation(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {c, s, -s, c, 0, 0};
}
// t1 first, then t2.
inline CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2) {
    return {t1.a * t2.a + t1.b * t2.c,   t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,   t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline CGAffineTransform CGAffineTransformTranslate(CGAffineTransform t, float tx, float ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
inline CGAffineTransform CGAffineTransformScale(CGAffineTransform t, float sx, float sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, float angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
// The inverse; a transform that cannot be inverted comes back unchanged, as CoreGraphics does.
inline CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
    float det = t.a * t.d - t.b * t.c;
    if (det == 0 || !std::isfinite(det))
        return t;
    CGAffineTransform r{t.d / det, -t.b / det, -t.c / det, t.a / det, 0, 0};
    r.tx = -(t.tx * r.a + t.ty * r.c);
    r.ty = -(t.tx * r.b + t.ty * r.d);
    return r;
}
inline CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
    return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
// The box around the transformed corners.
inline CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
    CGPoint corners[4] = {CGPointApplyAffineTransform({r.minX(), r.minY()}, t),
                          CGPointApplyAffineTransform({r.maxX(), r.minY()}, t),
                          CGPointApplyAffineTransform({r.minX(), r.maxY()}, t),
                          CGPointApplyAffineTransform({r.maxX(), r.maxY()}, t)};
    float left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const CGPoint& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return CGRectMake(left, top, right - left, bottom - top);
}

}  // namespace velmo::platform
