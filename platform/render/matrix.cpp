/*
 * Builds the renderer's transforms and projections and applies them to column vectors, so in a
 * product the right-hand matrix acts first. The builders start from the identity that a new Mat4
 * holds and write just the elements that differ. An object's trs matrix takes its points to world
 * space, view takes them on to camera space, and a projection takes them to clip space, where
 * transformPoint can do the divide by w.
 */
#include "platform/render/matrix.h"

#include <cmath>

#include "platform/math/mathf.h"

namespace platform {

Mat4 Mat4::translation(Vec3 t) {
  Mat4 r;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::scaling(Vec3 s) {
  Mat4 r;
  r.at(0, 0) = s.x;
  r.at(1, 1) = s.y;
  r.at(2, 2) = s.z;
  return r;
}

// Each column is the image of one basis axis, so rotating the three axes gives the whole matrix.
Mat4 Mat4::rotation(const Quat& q) {
  Mat4 r;
  Vec3 cx = q * Vec3::right(), cy = q * Vec3::up(), cz = q * Vec3::forward();
  for (int i = 0; i < 3; ++i) {
    r.at(i, 0) = cx[i];
    r.at(i, 1) = cy[i];
    r.at(i, 2) = cz[i];
  }
  return r;
}

// Equals translation * rotation * scaling without the two products: scaling a column stretches the
// object along its own axis before it is turned.
Mat4 Mat4::trs(Vec3 t, const Quat& q, Vec3 s) {
  Mat4 r = rotation(q);
  for (int i = 0; i < 3; ++i) {
    r.at(i, 0) *= s.x;
    r.at(i, 1) *= s.y;
    r.at(i, 2) *= s.z;
  }
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::perspective(float fovYDegrees, float aspect, float n, float f) {
  Mat4 r;
  // A NaN or infinite angle would pass into every later term, so it falls back to 60 degrees.
  float fov = std::isfinite(fovYDegrees) ? clamp(fovYDegrees, 0.01f, 179.0f) : 60.0f;
  float t = 1.0f / std::tan(fov * kDeg2Rad * 0.5f);
  // The negated comparison is also true for NaN, which a plain `aspect <= 1e-6f` would let
  // through.
  if (!(aspect > 1e-6f)) aspect = 1;
  if (!(n > 1e-6f)) n = 1e-6f;
  if (!(f > n)) f = n + 1e-3f;
  r.at(0, 0) = t / aspect;
  r.at(1, 1) = t;
  // With n = 1 and f = 3 these two terms are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3
  // / 3 = 1.
  r.at(2, 2) = (f + n) / (f - n);
  r.at(2, 3) = -2.0f * f * n / (f - n);
  // Copies view-space z into w for the perspective divide; the identity's 1 at (3, 3) must go, or
  // w would be z + 1.
  r.at(3, 2) = 1;
  r.at(3, 3) = 0;
  return r;
}

// Opposite bounds must differ, as each pair's difference is a divisor. For l = 0 and rt = 10 the x
// scale is 0.2 and the offset -1, so 0 maps to -1 and 10 to 1.
Mat4 Mat4::orthographic(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  r.at(0, 0) = 2.0f / (rt - l);
  r.at(1, 1) = 2.0f / (t - b);
  r.at(2, 2) = 2.0f / (f - n);
  r.at(0, 3) = -(rt + l) / (rt - l);
  r.at(1, 3) = -(t + b) / (t - b);
  r.at(2, 3) = -(f + n) / (f - n);
  return r;
}

Mat4 Mat4::view(Vec3 eye, const Quat& rot) { return view(eye, rot * Vec3::right(), rot * Vec3::up(), rot * Vec3::forward()); }

Mat4 Mat4::view(Vec3 eye, Vec3 cx, Vec3 cy, Vec3 cz) {
  // Inverse of the camera's pose: the axes as rows, then the negated position.
  Mat4 r;
  // Transposing inverts the rotation only while the axes are orthonormal; scaled axes would give a
  // wrong view.
  for (int i = 0; i < 3; ++i) {
    r.at(0, i) = cx[i];
    r.at(1, i) = cy[i];
    r.at(2, i) = cz[i];
  }
  // Moves the eye to the origin, measured along the camera's axes. With unrotated axes and the eye
  // at z = 5, a point at z = 8 gets depth 3.
  r.at(0, 3) = -dot(cx, eye);
  r.at(1, 3) = -dot(cy, eye);
  r.at(2, 3) = -dot(cz, eye);
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  float in[4] = {v.x, v.y, v.z, v.w}, out[4];
  for (int row = 0; row < 4; ++row) out[row] = at(row, 0) * in[0] + at(row, 1) * in[1] + at(row, 2) * in[2] + at(row, 3) * in[3];
  return {out[0], out[1], out[2], out[3]};
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  Vec4 r = *this * Vec4(p.x, p.y, p.z, 1);
  // Keeps the divisor away from zero. A negative w beyond the threshold is kept, so points behind
  // a perspective camera come out with x and y flipped.
  float w = std::fabs(r.w) > 1e-12f ? r.w : 1e-12f;
  return {r.x / w, r.y / w, r.z / w};
}

Vec3 Mat4::transformDirection(Vec3 d) const {
  // With w = 0 the translation column drops out; scale still applies, so a unit vector may not
  // stay unit length.
  Vec4 r = *this * Vec4(d.x, d.y, d.z, 0);
  return {r.x, r.y, r.z};
}

Mat4 Mat4::inverse() const {
  // Adjugate over determinant, by cofactor expansion.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] -
           a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] +
           a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] -
           a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] +
            a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] +
           a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] -
           a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] +
           a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] -
            a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] +
           a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] -
            a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] +
            a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Expands along the first column, reusing the cofactors already computed for the inverse's first
  // row.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  // Here r is still the identity. The limit is absolute, so tiny scales count as singular too: a
  // uniform scale of 1e-11 has a determinant of about 1e-33.
  if (!(std::fabs(det) > 1e-30f) || !std::isfinite(det)) return r;
  float inverseDet = 1.0f / det;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * inverseDet;
  return r;
}

}  // namespace platform
