#pragma once
// The small arithmetic the motorbike's components are tuned with.
#include <algorithm>
#include <cmath>

namespace bike_math {

// Moves a towards b by at most d; b once within d.
inline float towards(float a, float b, float d) {
  if (std::fabs(b - a) <= d) return b;
  return a + (b > a ? d : -d);
}
inline float lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline float clamp(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }
// v − 360·floor(v / 360).
inline float repeat(float v) { return v - 360.0f * std::floor(v / 360.0f); }
// An angle difference brought into −180 … 180; exactly 180 stays 180.
inline float wrap(float a) {
  float r = repeat(a);
  return r > 180.0f ? r - 360.0f : r;
}
inline float lerpAngle(float a, float b, float t) { return a + wrap(b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace bike_math
