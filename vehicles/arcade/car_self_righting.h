#pragma once
// Puts an arcade car back on its wheels once it has stayed overturned and slow for a while.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class RigidBody;
}

namespace Vehicles::Car {

class CarSelfRighting : public platform::Component {
 public:
  float m_WaitTime = 3;           // seconds overturned and slow before righting
  float m_VelocityThreshold = 1;  // m/s

  void RightCar();
  void onStart() override;
  void onFrame() override;

 private:
  float m_LastOkTime = 0;  // s of game time it was last upright or moving
  platform::Ref<platform::RigidBody> m_Rigidbody;
};

}  // namespace Vehicles::Car
