#pragma once
// Moving and lit parts of the arcade car that follow its controller: a brake lamp, a mudguard that
// steers with the front wheel, and a suspension part that follows its wheel up and down.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {
class MeshRenderer;
class Object;
}  // namespace platform

namespace Vehicles::Car {

class CarController;

// Lit exactly while the car brakes.
class BrakeLight : public platform::Component {
 public:
  platform::Ref<CarController> car;
  void onStart() override;
  void onFrame() override;

 private:
  platform::Ref<platform::MeshRenderer> m_Renderer;
};

// Turns about its own up axis by the car's steer angle.
class Mudguard : public platform::Component {
 public:
  platform::Ref<CarController> carController;
  void onStart() override;
  void onFrame() override;

 private:
  platform::Quat m_OriginalRotation;
};

// Keeps its start offset to a wheel while the wheel moves.
class Suspension : public platform::Component {
 public:
  platform::Ref<platform::Object> wheel;
  void onStart() override;
  void onFrame() override;

 private:
  platform::Vec3 m_TargetOriginalPosition;
  platform::Vec3 m_Origin;
};

}  // namespace Vehicles::Car
