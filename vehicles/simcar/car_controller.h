#pragma once
// The simulated car's keyboard controller: steering with speed-dependent rates and a pull toward the
// direction of travel, throttle and brake with a simple traction control, handbrake and manual
// shifts; it feeds the drivetrain and every wheel. TractionHelper lowers the front grip while the
// front wheels are turned toward the direction of travel in a slide.
#include <string>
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
  float inertiaFactor = 1.5f;                // factor on the body's inertia
  float shiftSpeed = 0.8f;                   // s for the throttle to come back after a shift
  float throttleTime = 1;                    // s from no to full throttle
  float throttleTimeTraction = 10;           // s, the same while the wheels slip
  float throttleReleaseTime = 0.5f;          // s from full to no throttle
  float throttleReleaseTimeTraction = 0.1f;  // s, the same while the wheels slip
  bool tractionControl = true;
  float steerTime = 1.2f;           // s from centre to full lock, standing
  float veloSteerTime = 0.1f;       // s more per m/s of speed
  float steerReleaseTime = 0.6f;    // s back to centre, standing
  float veloSteerReleaseTime = 0;   // s more per m/s of speed
  float steerCorrectionFactor = 4;  // faster steering back across the centre, no unit

  float steering = 0;        // -1..1
  float throttle = 0;        // 0..1
  float brake = 0;           // 0..1
  float handbrake = 0;       // 0..1
  float throttleInput = 0;   // 0..1
  float lastShiftTime = -1;  // s of game time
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
  std::string speedText_;  // the speed readout, kept so its storage is reused
};

class TractionHelper : public platform::Component {
 public:
  std::vector<platform::Ref<Wheel>> front;
  float compensationFactor = 0.1f;  // grip given up per rad/s of yaw
  float oldGrip = 0;                // the front wheels' grip factor at start
  float angle = 0;                  // rad of drift between heading and motion
  float angularVelo = 0;            // rad/s of yaw

  void onStart() override;
  void onFrame() override;
};

}  // namespace simcar
