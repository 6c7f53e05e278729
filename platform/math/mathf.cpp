/*
 * Eases, wraps, interpolates and rounds single values, plus a vector form of the spring smoothing.
 * The angle functions build on repeat: deltaAngle wraps a difference into a half turn either way,
 * and the others use it to place the target next to the current angle. Both smoothDamp overloads
 * take their coefficients from springStep and store nothing themselves, so the caller must pass
 * the same velocity variable back on each step. The int conversions round in double and then go
 * through one saturating cast.
 */
#include "platform/math/mathf.h"

#include <stb_perlin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace platform {

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Also works with a above b, because the signs cancel: a = 10, b = 0, v = 7 gives -3 / -10 = 0.3.
float inverseLerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }

float moveTowards(float cur, float target, float maxDelta) {
  // Returning target itself makes arrival exact, so callers can compare for equality. A negative
  // maxDelta fails this test and steps away from target.
  if (std::fabs(target - cur) <= maxDelta) return target;
  return cur + sign(target - cur) * maxDelta;
}

float repeat(float t, float length) {
  if (!(length > 0)) return 0.0f;
  // floor, unlike a truncating remainder, wraps negatives upward: t = -30 with length 360 gives
  // -30 + 360 = 330.
  float r = t - std::floor(t / length) * length;
  // Rounding can land exactly on length (tiny negative t) or stray just below zero.
  if (r >= length || r < 0) r = 0.0f;
  return r;
}

float pingPong(float t, float length) {
  // One full bounce spans twice the length: t = 4 with length 3 stays 4 here, then 3 - |4 - 3| =
  // 2, on the way back down.
  t = repeat(t, length * 2.0f);
  return length - std::fabs(t - length);
}

float deltaAngle(float cur, float target) {
  // From 350 to 10 the difference -340 wraps to 20, the short way. Exactly half a turn stays +180.
  float d = repeat(target - cur, 360.0f);
  return d > 180.0f ? d - 360.0f : d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

float moveTowardsAngle(float cur, float target, float maxDelta) {
  // The result is not wrapped: from 350 towards 10 by up to 30 it returns 370.
  return moveTowards(cur, cur + deltaAngle(cur, target), maxDelta);
}

float sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

bool approximately(float a, float b) {
  // The tolerance grows with the larger magnitude; the fixed epsilon term takes over near zero,
  // where a relative one would shrink to nothing.
  float scale = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8.0f);
}

namespace {
// Shared coefficients of the spring step: omega and the decay factor for this step.
struct SpringStep {
  float smoothTime, omega, decay, dt, maxChange;
};

SpringStep springStep(float smoothTime, float maxSpeed, float deltaTime) {
  SpringStep s;
  // The floor on smoothTime keeps omega finite, at most about 20000.
  s.smoothTime = std::max(0.0001f, std::isnan(smoothTime) ? 0.0001f : smoothTime);
  s.omega = 2.0f / s.smoothTime;
  s.dt = deltaTime > 0 ? deltaTime : 0.0f;
  float x = s.omega * s.dt;
  // Cheap polynomial fit of exp(-x) that stays stable for large steps.
  s.decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  s.maxChange = (maxSpeed > 0 ? maxSpeed : 0.0f) * s.smoothTime;
  return s;
}
}  // namespace

float smoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
  SpringStep s = springStep(smoothTime, maxSpeed, deltaTime);
  // target is overwritten below with the speed-limited one, so the arrival test needs the real
  // goal kept here.
  float goal = target;
  float change = clamp(current - target, -s.maxChange, s.maxChange);
  target = current - change;
  // Must run before the velocity is overwritten, since the position uses it too. From 0 to 10 at
  // rest, with smoothTime 1, dt 0.5 and no effective speed limit: omega 2, decay about 0.368, temp
  // -10, new velocity about 7.37, result about 2.63.
  float temp = (currentVelocity + s.omega * change) * s.dt;
  currentVelocity = (currentVelocity - s.omega * temp) * s.decay;
  float out = target + (change + temp) * s.decay;
  // Arriving at (or past) the goal: stop there rather than spring back.
  if ((goal - current > 0.0f) == (out > goal)) {
    out = goal;
    currentVelocity = 0.0f;
  }
  return out;
}

float smoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
  return smoothDamp(current, current + deltaAngle(current, target), currentVelocity, smoothTime, maxSpeed, deltaTime);
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime) {
  SpringStep s = springStep(smoothTime, maxSpeed, deltaTime);
  Vec3 goal = target;
  Vec3 change = current - target;
  float len = change.magnitude();
  // Limits the length rather than each component, so the direction to the target is kept.
  if (len > s.maxChange && len > 0) change = change * (s.maxChange / len);
  target = current - change;
  Vec3 temp = (velocity + change * s.omega) * s.dt;
  velocity = (velocity - temp * s.omega) * s.decay;
  Vec3 out = target + (change + temp) * s.decay;
  Vec3 toGoal = goal - current;
  // A positive dot product means the step crossed the plane through the goal, square to the
  // approach; sideways drift alone does not count.
  if (toGoal == Vec3{} || dot(toGoal, out - goal) > 0.0f) {
    out = goal;
    velocity = Vec3{};
  }
  return out;
}

float perlinNoise(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  // The noise repeats every 256 units; folding the input keeps the lattice index in int range.
  x = repeat(x, 256.0f);
  y = repeat(y, 256.0f);
  float n = stb_perlin_noise3(x, y, 0.0f, 0, 0, 0);
  return clamp01((n + 1.0f) * 0.5f);
}

double roundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  double down = std::floor(v);
  double frac = v - down;
  double r = down;
  // Ties: 2.5 stays 2, 3.5 becomes 4, -2.5 becomes -2. The test is against zero because fmod gives
  // -1 for negative odd numbers.
  if (frac > 0.5 || (frac == 0.5 && std::fmod(down, 2.0) != 0.0)) r = down + 1.0;
  return r == 0.0 ? 0.0 : r;  // drops the sign of -0
}

namespace {
int saturateToInt(double v) {
  if (std::isnan(v)) return 0;
  // Limits are checked before the cast, as converting an out-of-range value to int is undefined.
  // double holds both limits exactly, which float cannot do for INT_MAX.
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}
}  // namespace

int roundToInt(float v) { return saturateToInt(roundHalfEven(v)); }
int floorToInt(float v) { return saturateToInt(std::floor(static_cast<double>(v))); }
int ceilToInt(float v) { return saturateToInt(std::ceil(static_cast<double>(v))); }

}  // namespace platform
