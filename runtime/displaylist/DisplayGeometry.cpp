/*
 * Implements the display list's matrix algebra, bounds union and saturating conversions. Multiply
 * and invert take a shorter path without rotation or skew. transformBounds snaps mapped corners to
 * whole units through the saturating conversions, so huge or NaN coordinates never reach an
 * out-of-range cast.
 */
#include "runtime/displaylist/DisplayGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo {

Matrix2D matrixMultiply(const Matrix2D& A, const Matrix2D& B) {
    Matrix2D out;
    if (B.b == 0 && B.c == 0 && A.b == 0 && A.c == 0) {
        out.a = A.a * B.a;
        out.b = 0;
        out.c = 0;
        out.d = A.d * B.d;
        // E.g. A scaling by 2 with tx 5, after B moving by 3, gives tx 2·3 + 5 = 11.
        out.tx = A.a * B.tx + A.tx;
        out.ty = A.d * B.ty + A.ty;
        return out;
    }
    out.a = A.a * B.a + A.c * B.b;
    out.b = A.b * B.a + A.d * B.b;
    out.c = A.a * B.c + A.c * B.d;
    out.d = A.b * B.c + A.d * B.d;
    out.tx = A.a * B.tx + A.c * B.ty + A.tx;
    out.ty = A.b * B.tx + A.d * B.ty + A.ty;
    return out;
}

void matrixPrepend(const Matrix2D& N, Matrix2D& M) { M = matrixMultiply(N, M); }

Matrix2D matrixInvert(const Matrix2D& M) {
    Matrix2D out;
    if (M.b == 0 && M.c == 0) {
        if (M.a == 0 || M.d == 0)
            return {0, 0, 0, 0, 0, 0};
        out.a = 1 / M.a;
        out.d = 1 / M.d;
        out.tx = -out.a * M.tx;
        out.ty = -out.d * M.ty;
        return out;
    }
    float det = M.a * M.d - M.b * M.c;
    // E.g. a 1, b 2, c 2, d 4 has det 0 and falls back to the identity.
    if (det == 0)
        return {1, 0, 0, 1, 0, 0};
    out.a = M.d / det;
    out.b = -M.b / det;
    out.c = -M.c / det;
    out.d = M.a / det;
    out.tx = -(out.a * M.tx + out.c * M.ty);
    out.ty = -(out.b * M.tx + out.d * M.ty);
    return out;
}

Point2D matrixApply(const Matrix2D& M, float x, float y) {
    return {M.a * x + M.c * y + M.tx, M.b * x + M.d * y + M.ty};
}

void BoundsUnion::add(const Rect& r) {
    if (!any) {
        left = r.x;
        top = r.y;
        right = r.x + r.width;
        bottom = r.y + r.height;
        any = true;
        return;
    }
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
}

namespace {

// Truncation toward zero into Int, held at its range; NaN gives 0.
template <class Int>
Int saturating(double value) {
    if (std::isnan(value))
        return 0;
    // The integer minimum is a negative power of two and exactly a double, so this comparison is
    // exact.
    if (value <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    // The largest 64-bit integer is not a double: compare with the power of two above it.
    if (value >= std::ldexp(1.0, std::numeric_limits<Int>::digits))
        return std::numeric_limits<Int>::max();
    // Strictly inside the range now, the cast truncates toward zero: -2.7 gives -2.
    return Int(value);
}

}  // namespace

int32_t saturatingInt(double value) { return saturating<int32_t>(value); }
int64_t saturatingInt64(double value) { return saturating<int64_t>(value); }

// fmod keeps the sign: -720.5 truncates to -720, whose remainder -0 still equals 0.
bool isWholeTurn(float degrees) { return std::isfinite(degrees) && std::fmod(std::trunc(degrees), 360.0f) == 0; }

float truncatedToInt(double value) { return float(saturatingInt(value)); }

Rect transformBounds(const Matrix2D& M, const Rect& r) {
    Point2D corners[4] = {matrixApply(M, r.x, r.y), matrixApply(M, r.x + r.width, r.y),
                          matrixApply(M, r.x, r.y + r.height), matrixApply(M, r.x + r.width, r.y + r.height)};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point2D& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    Rect out;
    out.x = truncatedToInt(std::floor(minX));
    out.y = truncatedToInt(std::floor(minY));
    // Width runs from the floored x: corners at -0.5 and 3.2 give x -1 and width ceil(4.2) = 5.
    out.width = truncatedToInt(std::ceil(double(maxX) - out.x));
    out.height = truncatedToInt(std::ceil(double(maxY) - out.y));
    return out;
}

}  // namespace velmo
