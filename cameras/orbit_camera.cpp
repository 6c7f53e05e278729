#include "cameras/orbit_camera.h"

#include <algorithm>

#include "cameras/frozen_rotation.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/physics/physics.h"

using platform::Quat;
using platform::Vec3;

namespace {
constexpr float kPointerScale = 0.02f;
constexpr float kWheelMetres = 5;  // radius change per unit of "Mouse ScrollWheel"

// Euler angles read back in 0..360; a pitch above the horizon reads as the negative angle it is.
float signedDegrees(float a) { return a > 180 ? a - 360 : a; }
}  // namespace

float MouseOrbit::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return platform::clamp(angle, min, max);
}

void MouseOrbit::onStart() {
  Vec3 e = transform().eulerAngles();
  x = e.y;
  y = signedDegrees(e.x);
  rbody = cameras::freezeBodyRotation(gameObject());
}

void MouseOrbit::onLateFrame() {
  if (!target) return;
  x += platform::Input::getAxis("Mouse X") * xSpeed * distance * kPointerScale;  // faster on a wider orbit
  y -= platform::Input::getAxis("Mouse Y") * ySpeed * kPointerScale;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  Quat rotation = Quat::euler(y, x, 0);

  distance = platform::clamp(distance - platform::Input::getAxis("Mouse ScrollWheel") * kWheelMetres, distanceMin, distanceMax);
  // Something between the target and the camera: come closer by the hit's distance. The shorter
  // radius stays until the wheel changes it; it never passes through the target.
  Vec3 center = target->position();
  platform::RaycastHit hit;
  if (platform::Physics::linecast(center, transform().position(), hit)) distance = std::max(distance - hit.distance, distanceMin);

  Vec3 position = rotation * Vec3{0, 0, -distance} + center;
  transform().setRotation(rotation);
  transform().setPosition(position);
}

SKIDLINE_REGISTER(MouseOrbit, "MouseOrbit") {
  r.field("target", &MouseOrbit::target);
  r.field("distance", &MouseOrbit::distance);
  r.field("xSpeed", &MouseOrbit::xSpeed);
  r.field("ySpeed", &MouseOrbit::ySpeed);
  r.field("yMinLimit", &MouseOrbit::yMinLimit);
  r.field("yMaxLimit", &MouseOrbit::yMaxLimit);
  r.field("distanceMin", &MouseOrbit::distanceMin);
  r.field("distanceMax", &MouseOrbit::distanceMax);
}
