#pragma once
// The runner's autopilot for the player's arcade car: a steering and throttle choice that follows
// the car's route when it has one (collecting the pickups laid on it), or else heads for the
// nearest pickup still in play; an aim too close beside the car to turn onto is first driven away
// from.
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class Object;
class Transform;
}  // namespace platform

namespace Vehicles::Car {

class CarController;

struct DriveCommand {
  float steering = 0;  // -1 (left) .. 1 (right)
  float throttle = 0;  // negative brakes, and reverses when slow
};

// Steering and throttle (-1..1 each) that follow a route's target, slowing from topSpeed for the
// corners ahead; speed and topSpeed in one unit, whatever the vehicle measures in.
DriveCommand followRoute(const platform::Transform& car, platform::Vec3 velocity, float speed, float topSpeed,
                         const platform::Transform& target);

// Steering and throttle that take the car towards `aim` at a speed that drops in tight turns.
DriveCommand driveTowards(const CarController& car, platform::Vec3 aim);

class Autopilot {
 public:
  // What the car should do this step; holds still when there is nothing to drive to.
  DriveCommand next(const CarController& car);

 private:
  platform::Object* pickPickup(const CarController& car);
  void measureTurn(const CarController& car);
  DriveCommand steerFor(const CarController& car, platform::Vec3 aim);
  platform::Ref<platform::Object> pickup_;
  float turnRadius_ = 0;     // m, of the car's full-lock circle, as last driven
  float fullLockTime_ = 0;   // seconds the steering has been at full lock
  bool straighten_ = false;  // driving away from an aim inside that circle
};

}  // namespace Vehicles::Car
