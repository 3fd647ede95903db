#pragma once
// 2x3 affine transforms as six floats a, b, c, d, e, f: (x, y) maps to
// (a·x + c·y + e, b·x + d·y + f).

namespace velmo {

void transformIdentity(float* t);
// t := t followed by s.
void transformMultiply(float* t, const float* s);
// `inverse` := the inverse of `t`, computed in double precision. A determinant within 1e-6 of 0
// gives the identity and false.
bool transformInverse(float* inverse, const float* t);
void transformPoint(float& outX, float& outY, const float* t, float x, float y);
// The mean scale of the transform's two axes.
float transformAverageScale(const float* t);

}  // namespace velmo
