#pragma once
// The 2x3 matrices and rectangles of the display list. A matrix maps (x, y) to
// (a·x + c·y + tx, b·x + d·y + ty); a rectangle is x, y, width, height.

#include <cstdint>

namespace velmo {

struct Matrix2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
};

struct Point2D {
    float x = 0, y = 0;
};

// A·B: B is applied first. The cross terms are skipped when B.b, B.c, A.b and A.c are all 0
// (same result, fewer multiplications).
Matrix2D matrixMultiply(const Matrix2D& A, const Matrix2D& B);
// M := N·M.
void matrixPrepend(const Matrix2D& N, Matrix2D& M);
// The inverse. A matrix without rotation or skew whose scale is 0 on an axis gives all zeros;
// any other singular matrix gives the identity linear part with zero translation.
Matrix2D matrixInvert(const Matrix2D& M);
Point2D matrixApply(const Matrix2D& M, float x, float y);
inline Matrix2D translation(float x, float y) { return {1, 0, 0, 1, x, y}; }

// The box of r's four corners under M, on whole units: x and y floored, width and height the
// distance to the ceiling of the far edge. Each value goes through truncatedToInt.
Rect transformBounds(const Matrix2D& M, const Rect& r);

// The smallest rectangle holding every rectangle added; empty() until the first.
class BoundsUnion {
public:
    void add(const Rect& r);
    bool empty() const { return !any; }
    Rect rect() const { return any ? Rect{left, top, right - left, bottom - top} : Rect(); }

private:
    bool any = false;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// A float truncated to a 32-bit integer and back, saturating at the integer range; NaN gives 0.
// Scripts steer these values, and a plain conversion of one out of range is undefined.
float truncatedToInt(double value);
int32_t saturatingInt(double value);
int64_t saturatingInt64(double value);

// Whether a rotation, truncated to whole degrees, is a whole number of turns (drawn without sine
// and cosine); not for NaN and infinities.
bool isWholeTurn(float degrees);

}  // namespace velmo
