/*
 * Simulates the engine and gearbox once per physics step. The step takes torque from the curve at
 * the previous step's rpm, passes it to the powered wheels through the chosen ratio, reads the
 * engine speed back from their spin, and lets the automatic pick the gear for the next step.
 * CarController supplies throttle and throttleInput and reads slipRatio and gear in return.
 */
#include "vehicles/simcar/drivetrain.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/math/number_format.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/gui.h"
#include "vehicles/simcar/wheel.h"

using namespace platform;

namespace simcar {

void Drivetrain::ShiftUp() {
  // The size is cast before subtracting, so an empty list gives -1 instead of wrapping to a huge
  // unsigned number.
  if (gear < static_cast<int>(gearRatios.size()) - 1) gear += 1;
}

void Drivetrain::ShiftDown() {
  if (gear > 0) gear -= 1;
}

float Drivetrain::CalcEngineTorque() const {
  const float r = rpm;
  if (r < 0) return 0;
  float T;
  if (r < torqueRPM) {
    // With the defaults, 2000 rpm gives x = -0.5 and 75% of the peak, 498 N·m.
    const float x = r / torqueRPM - 1;
    T = maxTorque * (1 - x * x);  // a parabola from 0 at standstill to the peak
  } else {
    // Past the peak a second parabola falls through P at powerRPM. The defaults make P about 605
    // N·m, so 4500 rpm gives about 649. torqueRPM and powerRPM must differ.
    const float P = maxPower / (powerRPM * 2 * 3.14159265f / 60);  // the torque of peak power
    const float x = (r - torqueRPM) / (powerRPM - torqueRPM);
    T = maxTorque - (maxTorque - P) * (x * x);
    // Written as a negated test so that NaN also ends up as 0.
    if (!(T > 0)) T = 0;
  }
  if (r > maxRPM) {
    // The limiter takes 0.6% per rpm over the maximum: 100 rpm over leaves 40%, and about 167 over
    // leaves nothing.
    T = T * (1 - 0.006f * (r - maxRPM));  // rev limiter
    if (T < 0) T = 0;
  }
  return T;
}

void Drivetrain::onFixedStep() {
  const float dt = Time::deltaTime();
  // A gear outside the list falls back to position 1, neutral.
  const size_t position = gear >= 0 && static_cast<size_t>(gear) < gearRatios.size() ? static_cast<size_t>(gear) : 1;
  const float ratio = gearRatios.size() > position ? gearRatios[position] * finalDriveRatio : 0;
  const float friction = engineBaseFriction + rpm * engineRPMFriction;
  // Friction is added before the throttle scales the sum, so at full throttle the net torque after
  // friction equals the curve's value.
  const float torque = (CalcEngineTorque() + std::fabs(friction)) * throttle;
  slipRatio = 0;
  if (ratio == 0) {
    // Neutral: the engine revs freely and the body rocks against it.
    engineAngularVelo += (torque - friction) / engineInertia * dt;
    if (RigidBody* body = getComponent<RigidBody>()) body->addTorque(-engineOrientation * torque);
  } else {
    const size_t n = poweredWheels.size();
    if (n == 0) {
      engineAngularVelo = 0;
    } else {
      const float count = static_cast<float>(n);
      // Engine inertia felt at the wheels grows with the square of the ratio: 0.3 through a ratio
      // of 10 becomes 30, or 15 for each of two wheels.
      const float inertia = engineInertia * ratio * ratio;
      float average = 0;
      for (auto& w : poweredWheels)
        if (Wheel* wheel = w.get()) average += wheel->angularVelocity / count;
      for (auto& w : poweredWheels) {
        Wheel* wheel = w.get();
        if (!wheel) continue;
        wheel->drivetrainInertia = inertia / count;
        wheel->driveFrictionTorque = std::fabs(ratio) * friction / count;
        // A locking differential moves torque toward the slower wheel.
        wheel->driveTorque = ratio * torque / count + (average - wheel->angularVelocity) * differentialLockCoefficient;
        slipRatio += wheel->slipRatio / count;
      }
      engineAngularVelo = average * ratio;  // in gear the engine follows the wheels
    }
  }
  if (ratio < 0) slipRatio = -slipRatio;
  rpm = engineAngularVelo * 9.549296f;
  // In first gear the throttle raises the floor, up to 3800 rpm by default, so the next step reads
  // the curve near its peak when pulling away. engineAngularVelo itself stays as computed.
  const float floor = gear == 2 ? minRPM + throttle * 3000 : minRPM;
  if (rpm < floor) rpm = floor;
  if (automatic) {
    // The shift points rise with pedal demand. By default, full demand shifts up at 6400 and down
    // at 4160 rpm, zero demand at 3200 and 1600. The downshift stops at first gear.
    if (rpm >= maxRPM * (0.5f * throttleInput + 0.5f))
      ShiftUp();
    else if (gear >= 3 && rpm <= maxRPM * (0.4f * throttleInput + 0.25f))
      gear -= 1;
    // A negative pedal demand at idle toggles between reverse and first gear.
    if (throttleInput < 0 && rpm <= minRPM) gear = gear == 0 ? 2 : 0;
  }
}

void Drivetrain::onGui() {
  static const std::string automaticText = "Automatic Transmission";  // made once, not every frame
  rpmText_.assign("RPM: ").append(formatNumber(rpm));                 // refilled in place every frame
  GuiLayout::label(rpmText_);
  // Shown as -1 for reverse, 0 for neutral and 1 for first.
  GuiLayout::label("Gear: " + std::to_string(gear - 1));
  automatic = GuiLayout::toggle(automatic, automaticText);
}

}  // namespace simcar

using simcar::Drivetrain;

SKIDLINE_REGISTER(Drivetrain, "Drivetrain") {
  platform::dumpedField(r, "poweredWheels", &Drivetrain::poweredWheels);
  platform::dumpedField(r, "gearRatios", &Drivetrain::gearRatios);
  platform::dumpedField(r, "finalDriveRatio", &Drivetrain::finalDriveRatio);
  platform::dumpedField(r, "minRPM", &Drivetrain::minRPM);
  platform::dumpedField(r, "maxRPM", &Drivetrain::maxRPM);
  platform::dumpedField(r, "maxTorque", &Drivetrain::maxTorque);
  platform::dumpedField(r, "torqueRPM", &Drivetrain::torqueRPM);
  platform::dumpedField(r, "maxPower", &Drivetrain::maxPower);
  platform::dumpedField(r, "powerRPM", &Drivetrain::powerRPM);
  platform::dumpedField(r, "engineInertia", &Drivetrain::engineInertia);
  platform::dumpedField(r, "engineBaseFriction", &Drivetrain::engineBaseFriction);
  platform::dumpedField(r, "engineRPMFriction", &Drivetrain::engineRPMFriction);
  platform::dumpedField(r, "engineOrientation", &Drivetrain::engineOrientation);
  platform::dumpedField(r, "differentialLockCoefficient", &Drivetrain::differentialLockCoefficient);
  platform::dumpedField(r, "automatic", &Drivetrain::automatic);
  platform::dumpedField(r, "throttle", &Drivetrain::throttle);
  platform::dumpedField(r, "throttleInput", &Drivetrain::throttleInput);
  platform::dumpedField(r, "gear", &Drivetrain::gear);
  platform::dumpedField(r, "rpm", &Drivetrain::rpm);
  platform::dumpedField(r, "engineAngularVelo", &Drivetrain::engineAngularVelo);
  platform::dumpedField(r, "slipRatio", &Drivetrain::slipRatio);
  // Three positions are the minimum because the automatic assigns gears 0 and 2 directly. An empty
  // message means the values are accepted.
  r.validate([](const Drivetrain& d, std::string& e) {
    if (d.gearRatios.size() < 3)
      e = "gearRatios: needs at least three positions (reverse, neutral, first), has " + std::to_string(d.gearRatios.size());
    else if (d.gear < 0 || static_cast<size_t>(d.gear) >= d.gearRatios.size())
      e = "gear: " + std::to_string(d.gear) + " is not a position of gearRatios";
    return e.empty();
  });
}
