#pragma once
// The runner's autopilot for the player's arcade car: a steering and throttle choice that heads
// for the nearest pickup still in play, or for the car's route target when it has a route.
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class Object;
}

namespace Vehicles::Car {

class CarController;

struct DriveCommand {
  float steering = 0;
  float throttle = 0;  // negative brakes, and reverses when slow
};

// Steering and throttle that take the car towards `aim` at a speed that drops in tight turns.
DriveCommand driveTowards(const CarController& car, platform::Vec3 aim);

class Autopilot {
 public:
  // What the car should do this step; holds still when there is nothing to drive to.
  DriveCommand next(const CarController& car);

 private:
  platform::Object* pickPickup(const CarController& car);
  platform::Ref<platform::Object> pickup_;
};

}  // namespace Vehicles::Car
