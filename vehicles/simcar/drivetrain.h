#pragma once
// The simulated car's engine, gearbox and differential: throttle to engine torque along a torque
// curve, through the gear and final drive to the powered wheels, engine speed from their spin, and
// an automatic that shifts by engine speed and pedal demand. Its GUI readout shows revs and gear.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace simcar {

class Wheel;

class Drivetrain : public platform::Component {
 public:
  std::vector<platform::Ref<Wheel>> poweredWheels;
  std::vector<float> gearRatios;
  float finalDriveRatio = 3.23f;
  float minRPM = 800;
  float maxRPM = 6400;
  float maxTorque = 664;
  float torqueRPM = 4000;
  float maxPower = 317000;
  float powerRPM = 5000;
  float engineInertia = 0.3f;
  float engineBaseFriction = 25;
  float engineRPMFriction = 0.02f;
  platform::Vec3 engineOrientation{0, 0, 1};
  float differentialLockCoefficient = 0;
  bool automatic = true;

  // Inputs from the controller.
  float throttle = 0;
  float throttleInput = 0;

  // State: index 0 reverse, 1 neutral, 2 first gear and up.
  int gear = 2;
  float rpm = 0;
  float engineAngularVelo = 0;
  float slipRatio = 0;

  void ShiftUp();
  void ShiftDown();
  float CalcEngineTorque() const;

  void onFixedStep() override;
  void onGui() override;
};

}  // namespace simcar
