/*
 * Works on 2D affine transforms stored as six floats [a b c d e f], which map (x, y) to (a*x + c*y
 * + e, b*x + d*y + f). Multiply composes in place, inverse inverts with a singularity check, and
 * average scale measures size change.
 */
#include "runtime/graphics/vector/VectorTransform.h"

#include <cmath>

namespace velmo {

void transformIdentity(float* t) {
    t[0] = 1;
    t[1] = 0;
    t[2] = 0;
    t[3] = 1;
    t[4] = 0;
    t[5] = 0;
}

// The result applies t first and then s. a, c and e are held back because the t[1], t[3] and t[5]
// lines still read the old t[0], t[2] and t[4].
void transformMultiply(float* t, const float* s) {
    float a = t[0] * s[0] + t[1] * s[2];
    float c = t[2] * s[0] + t[3] * s[2];
    float e = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = a;
    t[2] = c;
    t[4] = e;
}

bool transformInverse(float* inverse, const float* t) {
    // The determinant is computed in double. When its magnitude is below 1e-6 the inverse is set
    // to identity and false is returned.
    double det = double(t[0]) * t[3] - double(t[2]) * t[1];
    if (det > -1e-6 && det < 1e-6) {
        transformIdentity(inverse);
        return false;
    }
    double invdet = 1.0 / det;
    inverse[0] = float(t[3] * invdet);
    inverse[2] = float(-t[2] * invdet);
    inverse[4] = float((double(t[2]) * t[5] - double(t[3]) * t[4]) * invdet);
    inverse[1] = float(-t[1] * invdet);
    inverse[3] = float(t[0] * invdet);
    inverse[5] = float((double(t[1]) * t[4] - double(t[0]) * t[5]) * invdet);
    return true;
}

void transformPoint(float& outX, float& outY, const float* t, float x, float y) {
    outX = x * t[0] + y * t[2] + t[4];
    outY = x * t[1] + y * t[3] + t[5];
}

// The mean of the lengths of (a, c) and (b, d); for example, scale(2, 4) gives (2 + 4) / 2 = 3.
float transformAverageScale(const float* t) {
    float sx = std::sqrt(t[0] * t[0] + t[2] * t[2]);
    float sy = std::sqrt(t[1] * t[1] + t[3] * t[3]);
    return (sx + sy) * 0.5f;
}

}  // namespace velmo
