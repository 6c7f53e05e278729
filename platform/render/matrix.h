#pragma once
// 4x4 matrices for the renderer, column-major like GLSL. The camera looks along +z in view space
// (the engine's forward); the projection maps that to clip space with depth in -1..1.
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[column * 4 + row]

  static Mat4 identity() { return {}; }
  static Mat4 translation(Vec3 t);
  static Mat4 scaling(Vec3 s);
  static Mat4 rotation(const Quat& q);
  static Mat4 trs(Vec3 t, const Quat& q, Vec3 s);
  // Perspective for a camera looking along +z; fovY in degrees.
  static Mat4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  static Mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  // World-to-view for a camera at `eye` with the given rotation.
  static Mat4 view(Vec3 eye, const Quat& rotation);
  // World-to-view from the view's right, up and forward axes (orthonormal; a mirrored set is allowed).
  static Mat4 view(Vec3 eye, Vec3 right, Vec3 up, Vec3 forward);

  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(Vec4 v) const;
  Vec3 transformPoint(Vec3 p) const;      // with perspective divide
  Vec3 transformDirection(Vec3 d) const;  // no translation
  // General inverse; identity for a singular matrix.
  Mat4 inverse() const;
};

}  // namespace platform
