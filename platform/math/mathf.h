#pragma once
// Scalar helpers shared by the game: clamping, interpolation, angle arithmetic in degrees,
// critically damped smoothing, Perlin noise and rounding with ties to even.
#include "platform/math/vector.h"

namespace platform {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// v limited to lo..hi (lo wins if the bounds are crossed); NaN passes through.
float clamp(float v, float lo, float hi);
float clamp01(float v);
// a + (b - a) * t with t limited to 0..1.
float lerp(float a, float b, float t);
float lerpUnclamped(float a, float b, float t);
// Where v lies between a and b, as 0..1; 0 when a equals b.
float inverseLerp(float a, float b, float v);
// Steps cur towards target by at most maxDelta without passing it.
float moveTowards(float cur, float target, float maxDelta);
// t wrapped into 0..length (t - floor(t / length) * length); 0 for a length that is not positive.
float repeat(float t, float length);
// t bounced back and forth between 0 and length.
float pingPong(float t, float length);
// Shortest signed difference from cur to target in degrees, in -180..180.
float deltaAngle(float cur, float target);
// Interpolates between two angles the short way round; t limited to 0..1.
float lerpAngle(float a, float b, float t);
// moveTowards for angles in degrees, going the short way round.
float moveTowardsAngle(float cur, float target, float maxDelta);
// 1 for values >= 0, else -1.
float sign(float v);
// True when a and b differ only by float rounding.
bool approximately(float a, float b);

// Critically damped spring towards target. currentVelocity carries state between calls;
// the step moves at most maxSpeed * smoothTime and never overshoots the target.
float smoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
// smoothDamp for angles in degrees; heads for the target the short way round.
float smoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime);

// Two-dimensional Perlin noise in 0..1 (0.5 on the integer lattice and for non-finite input).
float perlinNoise(float x, float y);

// Nearest whole number, ties to the even neighbour; never returns negative zero.
double roundHalfEven(double v);
// Integer conversions saturate at the int range; NaN gives 0.
int roundToInt(float v);
int floorToInt(float v);
int ceilToInt(float v);

}  // namespace platform
