#pragma once
// The orbit camera: circles a target, steered by the pointer ("Mouse X", "Mouse Y") and the
// wheel ("Mouse ScrollWheel"), and moves closer when something lies between the target and it.
// It runs in the late step and does nothing while the target is missing.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class RigidBody;
}

class MouseOrbit : public platform::Component {
 public:
  platform::Ref<platform::Transform> target;
  float distance = 5;  // current orbit radius, metres
  float xSpeed = 120;
  float ySpeed = 120;
  float yMinLimit = -20;  // degrees
  float yMaxLimit = 80;   // degrees
  float distanceMin = 0.5f;
  float distanceMax = 15;

  void onStart() override;
  void onLateFrame() override;

  // Brings an angle beyond a full turn back by one turn, then limits it to min..max.
  static float ClampAngle(float angle, float min, float max);

  float yaw() const { return x; }
  float pitch() const { return y; }

 private:
  platform::Ref<platform::RigidBody> rbody;
  float x = 0;  // orbit yaw, degrees
  float y = 0;  // orbit pitch, degrees
};
