#pragma once
// The simulated car's engine, gearbox and differential: throttle to engine torque along a torque
// curve, through the gear and final drive to the powered wheels, engine speed from their spin, and
// an automatic that shifts by engine speed and pedal demand. Its GUI readout shows revs and gear.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace simcar {

class Wheel;

class Drivetrain : public platform::Component {
 public:
  std::vector<platform::Ref<Wheel>> poweredWheels;
  std::vector<float> gearRatios;  // engine turns per wheel turn, before the final drive
  float finalDriveRatio = 3.23f;
  float minRPM = 800;                         // revolutions per minute
  float maxRPM = 6400;                        // revolutions per minute
  float maxTorque = 664;                      // N·m
  float torqueRPM = 4000;                     // revolutions per minute of the peak torque
  float maxPower = 317000;                    // W
  float powerRPM = 5000;                      // revolutions per minute of the peak power
  float engineInertia = 0.3f;                 // kg·m²
  float engineBaseFriction = 25;              // N·m
  float engineRPMFriction = 0.02f;            // N·m per revolution per minute
  platform::Vec3 engineOrientation{0, 0, 1};  // unit axis in the car's frame its reaction torque turns about
  float differentialLockCoefficient = 0;      // N·m per rad/s of a wheel's spin away from the average
  bool automatic = true;

  // Inputs from the controller.
  float throttle = 0;       // 0..1
  float throttleInput = 0;  // 0..1

  // State: index 0 reverse, 1 neutral, 2 first gear and up.
  int gear = 2;
  float rpm = 0;                // revolutions per minute
  float engineAngularVelo = 0;  // rad/s
  float slipRatio = 0;          // powered wheels' average, no unit

  void ShiftUp();
  void ShiftDown();
  float CalcEngineTorque() const;

  void onFixedStep() override;
  void onGui() override;

 private:
  std::string rpmText_;  // the engine speed readout, kept so its storage is reused
};

}  // namespace simcar
