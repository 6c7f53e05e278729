#pragma once
// Internal: frustum planes from a view-projection matrix and bounding-sphere tests against them,
// shared by the renderer's camera, shadow and reflection passes.
#include <cmath>

#include "platform/render/matrix.h"

namespace platform {

struct FrustumPlane {
  Vec3 n;
  float d;
};

// The six planes of the clip volume (normals point inwards, normalised).
inline void frustumPlanes(const Mat4& m, FrustumPlane out[6]) {
  for (int k = 0; k < 6; ++k) {
    int row = k / 2;
    float sgn = (k % 2) ? -1.0f : 1.0f;
    Vec3 n{m.at(3, 0) + sgn * m.at(row, 0), m.at(3, 1) + sgn * m.at(row, 1), m.at(3, 2) + sgn * m.at(row, 2)};
    float d = m.at(3, 3) + sgn * m.at(row, 3);
    float len = n.magnitude();
    if (len > 0) n /= len, d /= len;
    out[k] = {n, d};
  }
}

inline bool sphereVisible(const FrustumPlane planes[6], Vec3 c, float r) {
  for (int k = 0; k < 6; ++k)
    if (dot(planes[k].n, c) + planes[k].d < -r) return false;
  return true;
}

}  // namespace platform
