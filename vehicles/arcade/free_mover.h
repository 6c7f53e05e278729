#pragma once
// A free mover: places its object directly from the "Vertical" and "Horizontal" axes, every frame,
// with no physics (unrelated to the arcade car's driver component of the same name).
#include "platform/core/component.h"

class drive : public platform::Component {
 public:
  void onFrame() override;

  float forwardSpeed() const { return speed; }
  float turnRate() const { return rotationSpeed; }

 private:
  float speed = 10;           // m/s at full "Vertical"
  float rotationSpeed = 100;  // degrees per second at full "Horizontal"
};
