#pragma once
// The chase camera: sits behind the car along its smoothed direction of travel (not its heading),
// level with a look point above the car, widens its view with speed and is pulled in front of
// walls on the hit layers. The car's velocity is sampled every fixed step; the camera is placed
// in the late step.
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_types.h"

class CarCamera : public platform::Component {
 public:
  platform::Ref<platform::Transform> target;  // a point on the car; its topmost object has the body
  float height = 1;                           // metres of the look point above the target
  float velocityDamping = 3;                  // per second
  uint32_t ignoreLayers = 0xffffffffu;        // layers the wall test ignores

  void onStart() override;
  void onFixedStep() override;
  void onLateFrame() override;

  // Layers the wall test hits (the complement of ignoreLayers once started).
  uint32_t hitLayers() const { return raycastLayers; }
  platform::Vec3 smoothedVelocity() const { return prevVelocity; }

  // Distance behind the look point and field of view at a speed, m/s.
  static float trailingDistance(float speed);
  static float fieldOfViewAt(float speed);

 private:
  platform::RigidBody* carBody();

  platform::RaycastHit hit;
  platform::Vec3 prevVelocity;
  uint32_t raycastLayers = 0xffffffffu;
  platform::Vec3 currentVelocity;
  bool warnedNoBody_ = false;
};
