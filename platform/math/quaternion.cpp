#include "platform/math/quaternion.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"

namespace platform {

namespace {
float wrap360(float deg) { return repeat(deg, 360.0f); }
}  // namespace

Quat Quat::angleAxis(float degrees, Vec3 axis) {
  Vec3 n = axis.normalized();
  if (n == Vec3{}) return {};
  float h = degrees * kDeg2Rad * 0.5f;
  float s = std::sin(h);
  return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
  // Applied about z first, then x, then y: q = qy * qx * qz.
  return angleAxis(yDeg, Vec3::up()) * angleAxis(xDeg, Vec3::right()) * angleAxis(zDeg, Vec3::forward());
}

bool Quat::isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }

namespace {
struct Angles {
  float x, y, z;  // radians
};
Angles anglesOf(Quat self, bool withPitch) {
  // Inverse of qy * qx * qz, read from the rotation matrix of the normalised quaternion.
  // With pitch x, heading y and roll z: m12 = -sin x; m02, m22 = sin y, cos y times cos x;
  // m10, m11 = sin z, cos z times cos x. Near straight up or down cos x vanishes, so heading and roll
  // read from those entries alone lose precision; the entries m00, m01, m20, m21 hold y - z (looking
  // down) and y + z (looking up) with a factor of about 2, and correct the pair.
  Quat q = self.normalized();
  float m00 = 1 - 2 * (q.y * q.y + q.z * q.z), m01 = 2 * (q.x * q.y - q.w * q.z);
  float m02 = 2 * (q.x * q.z + q.w * q.y), m10 = 2 * (q.x * q.y + q.w * q.z);
  float m11 = 1 - 2 * (q.x * q.x + q.z * q.z), m12 = 2 * (q.y * q.z - q.w * q.x);
  float m20 = 2 * (q.x * q.z - q.w * q.y), m21 = 2 * (q.y * q.z + q.w * q.x);
  float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);

  float cosX = std::hypot(m10, m11);
  float ex = withPitch ? std::atan2(-m12, cosX) : 0.0f;  // better conditioned than asin near +-90 degrees
  bool down = -m12 >= 0;
  // y - z when looking down, y + z when looking up.
  float pair = down ? std::atan2(m01 - m20, m00 + m21) : std::atan2(-(m01 + m20), m00 - m21);
  float ey, ez;
  if (cosX < 1e-6f) {
    // Straight up or down: only the pair is defined; keep the roll at zero.
    ey = pair;
    ez = 0;
  } else {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
    float error = std::remainder(pair - (down ? ey - ez : ey + ez), 2 * kPi);
    ey += error * 0.5f;
    ez += down ? -error * 0.5f : error * 0.5f;
  }
  return {ex, ey, ez};
}
}  // namespace

Vec3 Quat::eulerAngles() const {
  Angles a = anglesOf(*this, true);
  return {wrap360(a.x * kRad2Deg), wrap360(a.y * kRad2Deg), wrap360(a.z * kRad2Deg)};
}

float Quat::yaw() const { return wrap360(anglesOf(*this, false).y * kRad2Deg); }

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = forward.normalized();
  if (f == Vec3{}) return {};
  Vec3 r = cross(up, f).normalized();
  if (r == Vec3{}) {
    // Up and forward are parallel: pick any right axis perpendicular to forward.
    r = cross(std::fabs(f.y) < 0.9f ? Vec3::up() : Vec3::forward(), f).normalized();
  }
  Vec3 u = cross(f, r);
  // Matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quat Quat::fromToRotation(Vec3 from, Vec3 to) {
  Vec3 a = from.normalized(), b = to.normalized();
  if (a == Vec3{} || b == Vec3{}) return {};
  float d = dot(a, b);
  if (d > 0.999999f) return {};
  if (d < -0.999999f) {
    Vec3 axis = cross(Vec3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = cross(Vec3::up(), a);
    return angleAxis(180.0f, axis);
  }
  Vec3 c = cross(a, b);
  return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

float angle(const Quat& a, const Quat& b) {
  // From the rotation between the two: acos of their dot product loses small angles to rounding.
  Quat r = a.normalized().conjugate() * b.normalized();
  float sinHalf = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return 2.0f * std::atan2(sinHalf, std::fabs(r.w)) * kRad2Deg;
}

Quat slerp(const Quat& a, const Quat& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Quat bb = b;
  float d = dot(a, b);
  if (d < 0) {
    bb = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > 0.9995f) return lerp(a, bb, t);
  float th = std::acos(std::min(d, 1.0f));
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + bb.x * wb, a.y * wa + bb.y * wb, a.z * wa + bb.z * wb, a.w * wa + bb.w * wb}.normalized();
}

Quat lerp(const Quat& a, const Quat& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Quat bb = dot(a, b) < 0 ? Quat{-b.x, -b.y, -b.z, -b.w} : b;
  return Quat{a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t, a.w + (bb.w - a.w) * t}.normalized();
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float a = angle(from, to);
  if (a < 1e-4f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / a));
}

}  // namespace platform
