#include "platform/math/vector_ops.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"

namespace platform {

namespace {
// v divided by its largest component, so lengths and products neither overflow nor underflow.
Vec3 wellScaled(Vec3 v) {
  float m = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
  return m > 0 ? v / m : Vec3{};
}

// Unit vector along v; zero for the zero vector (unlike Vec3::normalized, tiny vectors keep their direction).
Vec3 direction(Vec3 v) {
  Vec3 s = wellScaled(v);
  float m = s.magnitude();
  return m > 0 ? s / m : Vec3{};
}

// Radians between two non-zero vectors, accurate near 0 and near pi.
float radiansBetween(Vec3 a, Vec3 b) {
  Vec3 sa = wellScaled(a), sb = wellScaled(b);
  return std::atan2(cross(sa, sb).magnitude(), dot(sa, sb));
}

Vec3 anyPerpendicular(Vec3 unit) {
  Vec3 helper = std::fabs(unit.x) < 0.9f ? Vec3::right() : Vec3::up();
  return direction(cross(unit, helper));
}

// Unit direction `from` turned by `step` radians in the plane towards unit `to`.
Vec3 turnTowards(Vec3 from, Vec3 to, float step) {
  Vec3 perp = direction(to - from * dot(from, to));
  if (perp == Vec3{}) perp = anyPerpendicular(from);
  return direction(from * std::cos(step) + perp * std::sin(step));
}
}  // namespace

Vec3 rotateTowards(Vec3 current, Vec3 target, float maxRadiansDelta, float maxMagnitudeDelta) {
  Vec3 from = direction(current), to = direction(target);
  if (from == Vec3{} || to == Vec3{}) return moveTowards(current, target, maxMagnitudeDelta);
  float length = platform::moveTowards(current.magnitude(), target.magnitude(), maxMagnitudeDelta);
  float angle = radiansBetween(from, to);
  // A negative step turns away, but never past the opposite direction.
  float step = clamp(maxRadiansDelta, angle - kPi, angle);
  Vec3 dir = step >= angle ? to : turnTowards(from, to, step);
  return dir * length;
}

float angleBetween(Vec3 a, Vec3 b) {
  if (wellScaled(a) == Vec3{} || wellScaled(b) == Vec3{}) return 0.0f;
  return radiansBetween(a, b) * kRad2Deg;
}

float signedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  float unsignedAngle = angleBetween(from, to);
  return dot(wellScaled(axis), cross(wellScaled(from), wellScaled(to))) < 0 ? -unsignedAngle : unsignedAngle;
}

Vec3 moveTowards(Vec3 cur, Vec3 target, float maxDistance) {
  Vec3 delta = target - cur;
  float len = delta.magnitude();
  if (len <= maxDistance || len == 0) return target;
  return cur + delta * (maxDistance / len);
}

Vec3 clampMagnitude(Vec3 v, float max) {
  max = std::max(max, 0.0f);
  float len = v.magnitude();
  return len > max ? direction(v) * max : v;
}

Vec3 slerp(Vec3 a, Vec3 b, float t) {
  t = clamp01(t);
  Vec3 from = direction(a), to = direction(b);
  if (from == Vec3{} || to == Vec3{}) return lerp(a, b, t);
  float length = lerp(a.magnitude(), b.magnitude(), t);
  float step = radiansBetween(from, to) * t;
  return (t >= 1 ? to : turnTowards(from, to, step)) * length;
}

Vec3 reflect(Vec3 dir, Vec3 normal) {
  float nn = dot(normal, normal);
  if (!(nn > 0)) return dir;
  return dir - normal * (2.0f * dot(dir, normal) / nn);
}

}  // namespace platform
