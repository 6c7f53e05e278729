// The simulated car's tyre model on its own: the Magic Formula curves, the peak search, the
// friction-circle combination, slip ratio and slip angle, and the sub-step count. The expected
// figures come from tests/vehicles/simcar_figures.py, which works them out from the formulas in
// single precision without the game's code.
#include <gtest/gtest.h>

#include <cmath>

#include "vehicles/simcar/wheel.h"

using platform::Vec3;
using simcar::Wheel;

namespace {

struct CurveCase {
  float load, slip, force;
};

}  // namespace

TEST(SimcarTyre, LongitudinalCurveAtSeveralLoadsAndSlips) {
  const CurveCase cases[] = {
      {2000, 0.01f, 487.744f},   {2000, 0.05f, 2614.063f},  {2000, 0.1f, 2907.715f},   {2000, 0.3f, 2934.977f},
      {2000, -0.1f, -2907.715f}, {4000, 0.01f, 985.727f},   {4000, 0.05f, 4945.517f},  {4000, 0.1f, 5353.279f},
      {4000, 0.3f, 5390.493f},   {4000, -0.1f, -5353.279f}, {6000, 0.01f, 1498.070f},  {6000, 0.05f, 6925.032f},
      {6000, 0.1f, 7329.372f},   {6000, 0.3f, 7366.375f},   {6000, -0.1f, -7329.372f},
  };
  Wheel w;
  for (const CurveCase& c : cases)
    EXPECT_NEAR(w.CalcLongitudinalForce(c.load, c.slip), c.force, 0.05f) << c.load << " N, slip " << c.slip;
  EXPECT_EQ(w.CalcLongitudinalForce(4000, 0), 0.0f);
  EXPECT_EQ(w.CalcLongitudinalForce(0, 0.2f), 0.0f) << "no load, no force";
}

TEST(SimcarTyre, LateralCurveAtSeveralLoadsAndAngles) {
  const CurveCase cases[] = {
      {2000, 0.01f, 1191.699f},   {2000, 0.05f, 2781.983f},   {2000, 0.1f, 3021.740f},    {2000, 0.3f, 3120.849f},
      {2000, -0.05f, -2798.058f}, {4000, 0.01f, 1890.318f},   {4000, 0.05f, 5267.419f},   {4000, 0.1f, 5669.954f},
      {4000, 0.3f, 5780.067f},    {4000, -0.05f, -5306.977f}, {6000, 0.01f, 2065.617f},   {6000, 0.05f, 7135.010f},
      {6000, 0.1f, 7807.047f},    {6000, 0.3f, 7954.981f},    {6000, -0.05f, -7219.032f},
  };
  Wheel w;
  for (const CurveCase& c : cases)
    EXPECT_NEAR(w.CalcLateralForce(c.load, c.slip), c.force, 0.05f) << c.load << " N, angle " << c.slip;
}

TEST(SimcarTyre, PeakSearchStopsWhereRoundingFlattensTheCurves) {
  Wheel w;
  w.InitSlipMaxima();
  // The script's single-precision search: 0.733994 after 735 evaluations, 1.448012 after 1449.
  EXPECT_NEAR(w.maxSlip, 0.733994f, 0.002f);
  EXPECT_NEAR(w.maxAngle, 1.448012f, 0.004f);
  // A curve that starts non-positive has its peak at 0.
  Wheel flat;
  flat.b[4] = -229;
  flat.InitSlipMaxima();
  EXPECT_EQ(flat.maxSlip, 0.0f);
  // Later coefficient changes do not move the peaks.
  w.b[4] = 100;
  EXPECT_NEAR(w.maxSlip, 0.733994f, 0.002f);
}

TEST(SimcarTyre, CombinedForceOnTheFrictionCircle) {
  struct Case {
    float slip, angle;
    Vec3 force;
  };
  const Case cases[] = {
      {0.05f, 0, {0, 0, 4945.517f}},
      {0, 0.05f, {4945.517f, 0, 0}},  // the lateral unit force is read off the longitudinal curve
      {0.05f, 0.02f, {1063.947f, 0, 4875.723f}},
      {-0.05f, -0.03f, {-1558.800f, 0, -4791.192f}},
      {-1.0f, 0.1f, {-562.988f, 0, -5629.883f}},  // locked: all of it against the motion
  };
  Wheel w;
  w.maxSlip = 0.733994f;
  w.maxAngle = 1.448012f;
  w.groundNormal = Vec3(0, 1, 0);
  w.localVelo = Vec3(1, 0, 10);
  for (const Case& c : cases) {
    Vec3 f = w.CombinedForce(4000, c.slip, c.angle);
    EXPECT_NEAR(f.x, c.force.x, 0.1f) << c.slip << ", " << c.angle;
    EXPECT_NEAR(f.y, c.force.y, 0.1f) << c.slip << ", " << c.angle;
    EXPECT_NEAR(f.z, c.force.z, 0.1f) << c.slip << ", " << c.angle;
  }
  EXPECT_EQ(w.CombinedForce(4000, 0, 0), Vec3()) << "no slip, no force";
  // Locked on a wheel that does not move: no direction to oppose.
  w.localVelo = Vec3();
  EXPECT_EQ(w.CombinedForce(4000, -1, 0), Vec3());
}

TEST(SimcarTyre, SlipRatioFadesOutBelowFourMetresASecond) {
  Wheel w;
  w.forward = Vec3(0, 0, 1);
  w.radius = 0.5f;
  struct Case {
    float roadSpeed, spin, ratio;
  };
  const Case cases[] = {
      {8, 20, 0.25f},     // (10 - 8) / 8
      {4, 10, 0.25f},     // unscaled from 4 m/s
      {2, 6, 0.25f},      // (3 - 2) / 2 = 0.5, halved
      {-8, -20, -0.25f},  // reversing, spinning backwards faster than the road (the drivetrain flips it)
      {8, 0, -1},         // locked
      {0, 0, 0},          // standing still, not spinning
      {0, 8, 1},          // at exactly no road speed: the limit 0.25 x tread speed (4 m/s)
  };
  for (const Case& c : cases) {
    w.wheelVelo = Vec3(0.3f, 0, c.roadSpeed);
    w.angularVelocity = c.spin;
    EXPECT_NEAR(w.SlipRatio(), c.ratio, 1e-6f) << c.roadSpeed << " m/s, " << c.spin << " rad/s";
  }
  // Either side of zero road speed the ratio tends to the same value as at zero.
  w.angularVelocity = 8;
  w.wheelVelo = Vec3(0, 0, 1e-4f);
  EXPECT_NEAR(w.SlipRatio(), 1, 1e-3f);
}

TEST(SimcarTyre, SlipAngleFadesOutBelowTwoMetresASecond) {
  struct Case {
    Vec3 velocity;
    float angle;
  };
  const Case cases[] = {
      {{1, 0, 1}, -0.39270f},    {{5, 0, 5}, -0.78540f}, {{-3, 0, 10}, 0.29146f},
      {{0.5f, 0, 0}, -0.09817f}, {{0, 3, 0}, 0},         {{0, 0, 0}, 0},
  };
  Wheel w;
  for (const Case& c : cases) {
    w.localVelo = c.velocity;
    EXPECT_NEAR(w.SlipAngle(), c.angle, 1e-4f) << c.velocity.x << ", " << c.velocity.z;
  }
}

TEST(SimcarTyre, SubStepsFallWithSpin) {
  const std::pair<float, int> cases[] = {{0, 10}, {45, 5}, {-45, 5}, {89.9f, 1}, {95, 1}, {1e30f, 1}, {NAN, 1}};
  for (auto [spin, steps] : cases) EXPECT_EQ(Wheel::SubSteps(spin), steps) << spin;
}
