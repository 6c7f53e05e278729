// The simulated car's drivetrain, one fixed step at a time: the torque curve, the automatic's
// thresholds, the first-gear idle floor, the reverse toggle, the differential lock, neutral, and
// reverse's slip sign. Figures from tests/vehicles/simcar_figures.py and the formulas by hand.
#include <gtest/gtest.h>

#include "support/test_engine.h"
#include "vehicles/simcar/drivetrain.h"
#include "vehicles/simcar/wheel.h"

using namespace platform;
using simcar::Drivetrain;
using simcar::Wheel;

namespace {

struct Gearbox : ::testing::Test {
  void SetUp() override {
    Object& o = t.engine.createObject("Car");
    d = &o.addComponent<Drivetrain>();
    d->gearRatios = {-3.3f, 0, 3.4f, 2.25f, 1.62f, 1.26f, 1.03f, 0.85f};
    for (int i = 0; i < 2; ++i) {
      wheels[i] = &t.engine.createObject("Wheel").addComponent<Wheel>();
      d->poweredWheels.emplace_back(wheels[i]);
    }
    t.engine.setInFixedStep(true);  // steps are called by hand: time reads the step length
  }
  // Spins the powered wheels so the engine reads `rpm` in the current gear, then runs one step.
  void stepAt(float rpm) {
    const float ratio = d->gearRatios[static_cast<size_t>(d->gear)] * d->finalDriveRatio;
    for (Wheel* w : wheels) w->angularVelocity = ratio == 0 ? 0 : rpm / 9.549296f / ratio;
    d->onFixedStep();
  }
  test::TestEngine t;
  Drivetrain* d = nullptr;
  Wheel* wheels[2] = {};
};

}  // namespace

TEST_F(Gearbox, TorqueCurveThroughPeakTorquePeakPowerAndTheLimiter) {
  const std::pair<float, float> cases[] = {{0, 0},          {2000, 498},     {4000, 664}, {5000, 605.43f}, {6000, 429.70f},
                                           {6400, 326.61f}, {6500, 119.16f}, {6567, 0},   {6600, 0},       {-100, 0}};
  for (auto [rpm, torque] : cases) {
    d->rpm = rpm;
    EXPECT_NEAR(d->CalcEngineTorque(), torque, 0.01f) << rpm;
  }
  d->rpm = 6566;
  EXPECT_GT(d->CalcEngineTorque(), 0) << "the limiter reaches zero at 6566.67 rev/min";
}

TEST_F(Gearbox, AutomaticShiftsAtItsThresholds) {
  struct Case {
    float throttleInput;
    int gear;
    float rpm;
    int after;
  };
  const Case cases[] = {
      {1, 3, 6401, 4},  {1, 3, 6399, 3},                                                      // up at maxRPM
      {1, 4, 4159, 3},  {1, 4, 4161, 4},                                                      // down at 0.65 x maxRPM
      {0, 3, 3201, 4},  {0, 3, 3199, 3},  {0, 4, 1599, 3},  {0, 4, 1601, 4}, {0, 2, 850, 2},  // never down out of first
      {1, 7, 6500, 7},                                                                        // nothing above the top gear
      {-1, 3, 2000, 4},                                      // a negative demand above idle moves up every step
      {-1, 3, 0, 0},                                         // at idle the up-shift is followed by the toggle
      {-1, 0, 0, 0},                                         // reverse: up to neutral, toggled back to reverse
      {-0.5f, 2, 0, 0}, {-0.5f, 0, 0, 2}, {-0.5f, 4, 0, 0},  // the reverse toggle alone
  };
  for (const Case& c : cases) {
    d->gear = c.gear;
    d->throttle = 0;
    d->throttleInput = c.throttleInput;
    stepAt(c.rpm);
    EXPECT_EQ(d->gear, c.after) << "demand " << c.throttleInput << ", gear " << c.gear << ", " << c.rpm << " rev/min";
  }
  d->automatic = false;
  d->gear = 3;
  d->throttleInput = 1;
  stepAt(7000);
  EXPECT_EQ(d->gear, 3) << "manual: only the keys shift";
}

TEST_F(Gearbox, FirstGearIdleFloorFollowsTheThrottle) {
  d->automatic = false;
  const std::tuple<int, float, float> cases[] = {{2, 1, 3800}, {2, 0.5f, 2300}, {2, 0, 800}, {3, 1, 800}, {0, 1, 800}};
  for (auto [gear, throttle, floor] : cases) {
    d->gear = gear;
    d->throttle = throttle;
    stepAt(0);
    EXPECT_FLOAT_EQ(d->rpm, floor) << "gear " << gear << ", throttle " << throttle;
    EXPECT_EQ(d->engineAngularVelo, 0.0f) << "only the reading is raised";
  }
}

TEST_F(Gearbox, DifferentialShareAndLock) {
  d->automatic = false;
  d->gear = 2;
  d->throttle = 1;
  wheels[0]->angularVelocity = 10;
  wheels[1]->angularVelocity = 20;
  d->rpm = 4000;
  d->onFixedStep();
  EXPECT_FLOAT_EQ(wheels[0]->driveTorque, wheels[1]->driveTorque) << "open";
  const float ratio = 3.4f * 3.23f;
  EXPECT_NEAR(wheels[0]->driveTorque, ratio * (664 + 25 + 4000 * 0.02f) / 2, 0.05f);
  EXPECT_NEAR(wheels[0]->drivetrainInertia, 0.3f * ratio * ratio / 2, 1e-3f);
  EXPECT_NEAR(wheels[0]->driveFrictionTorque, ratio * (25 + 4000 * 0.02f) / 2, 0.01f);
  const float open = wheels[0]->driveTorque;
  d->differentialLockCoefficient = 10;
  d->onFixedStep();
  // The average spin is 15: 50 N m to the slower wheel, 50 N m away from the faster one (the
  // engine speed of this step sets the friction and torque, so compare the difference).
  EXPECT_NEAR(wheels[0]->driveTorque - wheels[1]->driveTorque, 100, 0.01f);
  EXPECT_GT(wheels[0]->driveTorque, wheels[1]->driveTorque);
  (void)open;
}

TEST_F(Gearbox, NeutralRevsDownByFrictionAndReverseFlipsTheSlip) {
  d->automatic = false;
  d->gear = 1;
  d->throttle = 0;
  d->rpm = 800;
  float w = 0;
  for (int i = 0; i < 3; ++i) {
    d->onFixedStep();
    w -= (25 + 800 * 0.02f) / 0.3f * 0.02f;  // friction of the floored reading
    EXPECT_NEAR(d->engineAngularVelo, w, 1e-4f);
    EXPECT_EQ(d->rpm, 800.0f);
  }
  d->gear = 0;
  wheels[0]->slipRatio = wheels[1]->slipRatio = -0.3f;
  d->onFixedStep();
  EXPECT_NEAR(d->slipRatio, 0.3f, 1e-6f);
  d->gear = 2;
  d->onFixedStep();
  EXPECT_NEAR(d->slipRatio, -0.3f, 1e-6f);
}

TEST_F(Gearbox, ShiftsStayWithinTheGearTableAndNoWheelsMeansIdle) {
  d->gear = 7;
  d->ShiftUp();
  EXPECT_EQ(d->gear, 7);
  d->gear = 0;
  d->ShiftDown();
  EXPECT_EQ(d->gear, 0);
  d->poweredWheels.clear();
  d->gear = 3;
  d->throttle = 1;
  d->automatic = false;
  d->onFixedStep();
  EXPECT_EQ(d->engineAngularVelo, 0.0f);
  EXPECT_EQ(d->rpm, 800.0f);
}
