#pragma once
// The simulated car's keyboard controller: steering with speed-dependent rates and a pull toward the
// direction of travel, throttle and brake with a simple traction control, handbrake and manual
// shifts; it feeds the drivetrain and every wheel. TractionHelper lowers the front grip while the
// front wheels are turned toward the direction of travel in a slide.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class RigidBody;
class Transform;
}  // namespace platform

namespace simcar {

class Wheel;
class Drivetrain;

class CarController : public platform::Component {
 public:
  std::vector<platform::Ref<Wheel>> wheels;
  platform::Ref<platform::Transform> centerOfMass;
  float inertiaFactor = 1.5f;
  float shiftSpeed = 0.8f;
  float throttleTime = 1;
  float throttleTimeTraction = 10;
  float throttleReleaseTime = 0.5f;
  float throttleReleaseTimeTraction = 0.1f;
  bool tractionControl = true;
  float steerTime = 1.2f;
  float veloSteerTime = 0.1f;
  float steerReleaseTime = 0.6f;
  float veloSteerReleaseTime = 0;
  float steerCorrectionFactor = 4;

  float steering = 0;
  float throttle = 0;
  float brake = 0;
  float handbrake = 0;
  float throttleInput = 0;
  float lastShiftTime = -1;
  platform::Ref<Drivetrain> drivetrain;

  // Mean slip speed of the wheels, m/s.
  float slipVelo() const;

  void onStart() override;
  void onFrame() override;
  void onGui() override;

 private:
  platform::RigidBody* body() const;
  // In a headless run with the autopilot, the keys a driver would hold to follow the car's route
  // (an AIRoute beside the controller); otherwise the keys are left as read.
  void autopilotKeys(float& steer, bool& accel, bool& brake) const;
};

class TractionHelper : public platform::Component {
 public:
  std::vector<platform::Ref<Wheel>> front;
  float compensationFactor = 0.1f;
  float oldGrip = 0;
  float angle = 0;
  float angularVelo = 0;

  void onStart() override;
  void onFrame() override;
};

}  // namespace simcar
