#pragma once
// Small aids on the simulated car's body: an anti-roll bar couples the suspensions of one axle,
// aerodynamic resistance drags along each of the car's axes with the square of the speed, and a
// wing adds lift or downforce at its own position. Drag and lift act every physics step, so the car
// feels the same air at any frame rate.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class RigidBody;
}

namespace simcar {

class Wheel;

class AntiRollBar : public platform::Component {
 public:
  platform::Ref<Wheel> wheel1;
  platform::Ref<Wheel> wheel2;
  float coefficient = 10000;  // N per unit of compression difference

  void onFixedStep() override;
};

class AerodynamicResistance : public platform::Component {
 public:
  platform::Vec3 coefficients{3, 4, 0.5f};  // kg/m per axis of the car: drag = -2 c v |v|

  // The drag for a velocity in the car's own frame, N, in that frame.
  platform::Vec3 Drag(platform::Vec3 localVelocity) const;
  void onFixedStep() override;
};

class Wing : public platform::Component {
 public:
  float liftCoefficient = 0;  // kg/m: lift = c v² along the wing's up
  platform::Ref<platform::RigidBody> body;

  void onStart() override;
  void onFixedStep() override;
};

}  // namespace simcar
