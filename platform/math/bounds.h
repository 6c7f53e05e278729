#pragma once
// An axis-aligned box in world or mesh space, shared by meshes and colliders.
#include "platform/math/vector.h"

namespace platform {

struct Bounds {
  Vec3 center;   // m, world
  Vec3 extents;  // m, half sizes
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  Vec3 size() const { return extents * 2.0f; }
  bool contains(Vec3 p) const {
    Vec3 a = min(), b = max();
    return p.x >= a.x && p.y >= a.y && p.z >= a.z && p.x <= b.x && p.y <= b.y && p.z <= b.z;
  }
};

}  // namespace platform
