#pragma once
// Stands for CoreGraphics' geometry types as views use them: points, sizes and rectangles in
// points, y growing downwards as in UIKit. Coordinates are floats (CGFloat is a double on 64-bit
// iOS; nothing here needs more than a float's precision for screen positions).

namespace velmo::platform {

struct CGPoint {
    float x = 0, y = 0;
};
struct CGSize {
    float width = 0, height = 0;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect& other) const {
        return origin.x == other.origin.x && origin.y == other.origin.y &&
               size.width == other.size.width && size.height == other.size.height;
    }
    bool contains(CGPoint p) const {
        return p.x >= origin.x && p.y >= origin.y && p.x < origin.x + size.width &&
               p.y < origin.y + size.height;
    }
};
inline CGRect CGRectMake(float x, float y, float width, float height) {
    return CGRect{{x, y}, {width, height}};
}

}  // namespace velmo::platform
