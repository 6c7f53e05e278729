#pragma once
// A half-line from an origin along a unit direction: camera rays, ray casts.
#include "platform/math/vector.h"

namespace platform {

struct Ray {
  Vec3 origin;              // m, world
  Vec3 direction{0, 0, 1};  // unit length
  Ray() = default;
  Ray(Vec3 o, Vec3 d) : origin(o), direction(d.normalized()) {}
  Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace platform
