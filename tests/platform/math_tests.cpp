// Scalar maths: clamping, interpolation, angles in degrees, smoothing, noise and rounding.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "platform/math/mathf.h"

namespace platform {
namespace {

// Checks the scalar helpers, from wrapping and interpolation to smoothing, noise and rounding,
// along with the vector form of smoothDamp. Simple functions run through tables of inputs and
// expected results. Smoothing is simulated step by step, because its result depends on a velocity
// that the caller keeps and passes back in by reference each time. Many rows sit on edges such as
// the 360 degree seam, zero lengths, infinities and NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Also passed to smoothDamp as the maximum speed where a test wants no limit.
constexpr float kInf = std::numeric_limits<float>::infinity();

// One row for a function of two numbers. What a and b mean depends on the test: from and to, or
// value and length.
struct Binary {
  float a, b, expected;
};

TEST(MathfAngles, DeltaAngleIsShortestSignedDifference) {
  // An exact half turn comes out as +180 in either direction of travel, and one degree more flips
  // it: 0 to 181 is -179.
  const Binary cases[] = {
      {0, 10, 10},   {10, 0, -10}, {350, 10, 20},  {10, 350, -20}, {0, 180, 180}, {0, 181, -179},
      {0, 540, 180}, {720, 5, 5},  {-90, 90, 180}, {1, 359, -2},   {359, 1, 2},   {0, -720.5f, -0.5f},
  };
  for (const auto& c : cases) EXPECT_NEAR(deltaAngle(c.a, c.b), c.expected, 1e-4f) << c.a << " -> " << c.b;
}

TEST(MathfAngles, LerpAngleGoesTheShortWay) {
  struct Case {
    float a, b, t, expected;
  };
  // The result continues from a and is not wrapped: halfway from 350 to 10 is 360, not 0. The
  // fraction is clamped, so 2 gives the end and -1 the start.
  const Case cases[] = {
      {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 90, 0.25f, 22.5f},
      {0, 90, 2.0f, 90},    {0, 90, -1.0f, 0},  {170, -170, 0.5f, 180},
  };
  for (const auto& c : cases) EXPECT_NEAR(lerpAngle(c.a, c.b, c.t), c.expected, 1e-4f) << c.a << " " << c.b;
}

TEST(MathfAngles, MoveTowardsAngleCrossesTheSeam) {
  EXPECT_NEAR(moveTowardsAngle(355, 5, 4), 359, 1e-4f);
  // The limit of 40 exceeds the 10 degree gap, so the move stops at the target. That may be
  // expressed as 365, hence the wrap before comparing.
  EXPECT_NEAR(repeat(moveTowardsAngle(355, 5, 40), 360), 5, 1e-4f);
  EXPECT_NEAR(moveTowardsAngle(5, 355, 4), 1, 1e-4f);
}

TEST(MathfWrap, RepeatAndPingPong) {
  // The result takes the range of the length, not the sign of the value: -1 in 3 gives 2, where
  // fmod would give -1. A zero or negative length gives 0 instead of a division by zero.
  const Binary repeats[] = {
      {0, 3, 0}, {2.5f, 3, 2.5f}, {3, 3, 0}, {7, 3, 1}, {-1, 3, 2}, {-3, 3, 0}, {-370, 360, 350}, {5, 0, 0}, {5, -2, 0},
  };
  for (const auto& c : repeats) EXPECT_NEAR(repeat(c.a, c.b), c.expected, 1e-5f) << c.a << " % " << c.b;
  // Tiny negative values must not round up to the length itself.
  float r = repeat(-1e-8f, 360);
  EXPECT_GE(r, 0);
  // In float, 360 - 0.00000001 rounds to exactly 360, so simply adding the length would break
  // this.
  EXPECT_LT(r, 360);

  // The pattern repeats every 4, twice the length. 5.5 wraps to 1.5 on the way up, and -1 wraps to
  // 3, which is 1 on the way back down.
  const Binary bounces[] = {{0, 2, 0}, {1, 2, 1}, {2, 2, 2}, {3, 2, 1}, {4, 2, 0}, {5.5f, 2, 1.5f}, {-1, 2, 1}};
  for (const auto& c : bounces) EXPECT_NEAR(pingPong(c.a, c.b), c.expected, 1e-5f) << c.a;
}

TEST(MathfInterpolation, ClampLerpAndInverse) {
  EXPECT_EQ(clamp(5, 0, 3), 3);
  EXPECT_EQ(clamp(-5, 0, 3), 0);
  EXPECT_EQ(clamp01(0.25f), 0.25f);
  EXPECT_EQ(lerp(2, 4, 1.5f), 4);
  EXPECT_EQ(lerp(2, 4, -1), 2);
  EXPECT_EQ(lerpUnclamped(2, 4, 1.5f), 5);
  EXPECT_EQ(inverseLerp(2, 4, 3), 0.5f);
  EXPECT_EQ(inverseLerp(2, 4, 9), 1);
  // A descending range works too: (3.5 - 4) / (2 - 4) = 0.25.
  EXPECT_EQ(inverseLerp(4, 2, 3.5f), 0.25f);
  EXPECT_EQ(inverseLerp(2, 2, 2), 0);  // empty range: no division by zero
  EXPECT_EQ(moveTowards(0, 10, 3), 3);
  EXPECT_EQ(moveTowards(0, -10, 3), -3);
  EXPECT_EQ(moveTowards(9, 10, 3), 10);
  // Zero counts as positive, so callers never get 0 back from sign.
  EXPECT_EQ(sign(0), 1);
  EXPECT_EQ(sign(-0.0f), 1);
  EXPECT_EQ(sign(-2), -1);
  EXPECT_TRUE(approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_TRUE(approximately(0.0f, 1e-7f));
  EXPECT_FALSE(approximately(1.0f, 1.001f));
  // The tolerance grows with the numbers compared: 0.5 is negligible at a million, while 0.001 at
  // 1 is not.
  EXPECT_TRUE(approximately(1e6f, 1e6f + 0.5f));
}

// Runs smoothDamp until `seconds` have passed, checking every step against the target.
struct DampRun {
  float value, velocity = 0;
  float maxStepSpeed = 0;
  // Once set, these stay set, so a single bad step anywhere in the run is enough to fail the test.
  bool overshot = false, reversed = false;
};

DampRun runDamp(float from, float to, float smoothTime, float maxSpeed, float seconds, float dt = 1.0f / 60) {
  DampRun run{from};
  // Multiplying by the direction lets one test serve rising and falling runs. Going from 10 to -5,
  // a value of -5.1 gives (-0.1) * -1 = 0.1, which is above 0 and so an overshoot.
  float dir = to > from ? 1.0f : -1.0f;
  for (float t = 0; t < seconds; t += dt) {
    float next = smoothDamp(run.value, to, run.velocity, smoothTime, maxSpeed, dt);
    if ((next - to) * dir > 0) run.overshot = true;
    if ((next - run.value) * dir < 0) run.reversed = true;
    // Speed is taken from the distance actually covered, not from the velocity that smoothDamp
    // reports.
    run.maxStepSpeed = std::max(run.maxStepSpeed, std::fabs(next - run.value) / dt);
    run.value = next;
  }
  return run;
}

TEST(MathfSmoothDamp, SettlesWithoutOvershoot) {
  for (float smoothTime : {0.01f, 0.1f, 0.3f, 1.0f, 2.5f}) {
    for (auto [from, to] : {std::pair{0.0f, 10.0f}, std::pair{10.0f, -5.0f}}) {
      // The run lasts twelve smooth times plus half a second, long enough for what remains of the
      // gap to fall below the tolerance.
      DampRun run = runDamp(from, to, smoothTime, kInf, smoothTime * 12 + 0.5f);
      EXPECT_FALSE(run.overshot) << smoothTime;
      EXPECT_FALSE(run.reversed) << smoothTime;
      EXPECT_NEAR(run.value, to, 1e-3f) << smoothTime;
      EXPECT_NEAR(run.velocity, 0, 1e-2f) << smoothTime;
    }
  }
}

TEST(MathfSmoothDamp, HalfwayAfterAboutOneSmoothTime) {
  // A critically damped spring from rest covers 1 - 3/e^2 of the way in one smooth time.
  DampRun run = runDamp(0, 1, 0.5f, kInf, 0.5f, 0.001f);
  // The expected share is about 0.594. The run uses steps of one millisecond to stay close to the
  // continuous curve.
  EXPECT_NEAR(run.value, 1 - 3 / std::exp(2.0f), 0.01f);
}

TEST(MathfSmoothDamp, MaxSpeedLimitsTheApproach) {
  DampRun run = runDamp(0, 100, 0.5f, 4, 5);
  EXPECT_LE(run.maxStepSpeed, 4.0f * 1.001f);
  // At 4 per second for 5 seconds the value can reach at most 20, and it has to get past half of
  // that.
  EXPECT_GT(run.value, 4 * 5 * 0.5f);  // it still makes progress
  EXPECT_LT(run.value, 100);
  EXPECT_FALSE(runDamp(0, 100, 0.5f, 0, 1).value > 0);  // a zero speed limit never moves
}

TEST(MathfSmoothDamp, LargeStepsLandOnTheTarget) {
  // The step's decay is a polynomial fit, so a huge step lands just short of the target, never past it.
  float velocity = 0;
  // One step of 100 seconds against a smooth time of 0.1.
  float v = smoothDamp(0, 5, velocity, 0.1f, kInf, 100);
  EXPECT_NEAR(v, 5, 1e-4f);
  EXPECT_LE(v, 5);
  EXPECT_NEAR(velocity, 0, 1e-3f);
}

TEST(MathfSmoothDamp, FastApproachStopsAtTheTarget) {
  float velocity = 100;  // heading for the target far too fast to stop in one step
  // At a speed of 100 a 0.02 second step could cover 2 units, twice the distance to the target.
  // The value must land exactly on 1 and the velocity drop to 0, or the next step would carry on
  // past it.
  EXPECT_EQ(smoothDamp(0, 1, velocity, 0.3f, kInf, 0.02f), 1);
  EXPECT_EQ(velocity, 0);
  Vec3 v3{0, 0, 100};
  EXPECT_EQ(smoothDamp(Vec3{}, Vec3::forward(), v3, 0.3f, kInf, 0.02f), Vec3::forward());
  EXPECT_EQ(v3, Vec3{});
}

TEST(MathfSmoothDamp, DegenerateInputsStayFinite) {
  float velocity = 0;
  // A velocity worked out as distance over time would be 0 / 0 here, which is why it is checked
  // for being finite.
  EXPECT_EQ(smoothDamp(3, 3, velocity, 0.2f, kInf, 0), 3);  // zero step at rest on the target
  EXPECT_TRUE(std::isfinite(velocity));
  // Each call writes to velocity, so it is cleared between cases to keep them independent.
  velocity = 0;
  float v = smoothDamp(0, 1, velocity, 0, kInf, 1.0f / 60);  // smooth time is floored, not divided by
  EXPECT_TRUE(std::isfinite(v) && std::isfinite(velocity));
  EXPECT_NEAR(v, 1, 1e-3f);
  velocity = 0;
  EXPECT_EQ(smoothDamp(2, 8, velocity, 0.3f, -1, 0.1f), 2);  // negative speed limit: no movement, no crash
  velocity = 0;
  EXPECT_EQ(smoothDamp(2, 8, velocity, 0.3f, kInf, -0.1f), 2);  // negative step: nothing happens
}

TEST(MathfSmoothDamp, AngleCrossesTheSeamTheShortWay) {
  for (auto [from, to] : {std::pair{359.0f, 1.0f}, std::pair{1.0f, 359.0f}, std::pair{350.0f, 20.0f}}) {
    float angle = from, velocity = 0;
    float lastGap = std::fabs(deltaAngle(from, to));
    for (int i = 0; i < 300; ++i) {
      angle = smoothDampAngle(angle, to, velocity, 0.2f, kInf, 1.0f / 60);
      float gap = std::fabs(deltaAngle(angle, to));
      // The gap to the target must never grow, which would happen if the angle set off the long
      // way round.
      ASSERT_LE(gap, lastGap + 1e-4f) << from << " -> " << to << " step " << i;
      lastGap = gap;
    }
    EXPECT_NEAR(deltaAngle(angle, to), 0, 1e-2f);
    // The widest gap is 30 degrees, from 350 to 20. The angle keeps counting past 360 towards 380,
    // and wrapping it to 20 would show up here as a jump of 330.
    EXPECT_LT(std::fabs(angle - from), 30);  // unwrapped: it never went the long way round
  }
}

TEST(MathfSmoothDamp, VectorSettlesAndRespectsMaxSpeed) {
  Vec3 pos{0, 0, 0}, velocity{}, target{3, -4, 12};
  float maxSpeed = 0, lastDist = distance(pos, target);
  const float dt = 1.0f / 60;
  for (int i = 0; i < 600; ++i) {
    // The limit of 10 applies to the length of the movement as a whole, not to each component.
    Vec3 next = smoothDamp(pos, target, velocity, 0.3f, 10, dt);
    maxSpeed = std::max(maxSpeed, distance(next, pos) / dt);
    // The start is the origin, so the target vector is also the direction of travel. The product
    // stays negative until the point passes the target along that line.
    EXPECT_LE(dot(next - target, target), 1e-3f) << "overshoot at step " << i;
    ASSERT_LE(distance(next, target), lastDist + 1e-5f);
    lastDist = distance(next, target);
    pos = next;
  }
  EXPECT_LE(maxSpeed, 10 * 1.001f);
  EXPECT_NEAR(distance(pos, target), 0, 1e-3f);
}

TEST(MathfNoise, PerlinStaysInRangeAndIsContinuous) {
  float lo = 1, hi = 0;
  for (int i = 0; i < 200; ++i) {
    for (int j = 0; j < 50; ++j) {
      // The steps are uneven fractions, so samples fall at many places inside the noise cells,
      // including negative x.
      float x = i * 0.137f - 7, y = j * 0.291f + 3;
      float n = perlinNoise(x, y);
      ASSERT_GE(n, 0);
      ASSERT_LE(n, 1);
      // Moving by 0.001 may change the value by no more than 0.01, which would expose a jump at a
      // cell border.
      ASSERT_NEAR(perlinNoise(x + 1e-3f, y), n, 0.01f);
      ASSERT_NEAR(perlinNoise(x, y + 1e-3f), n, 0.01f);
      lo = std::min(lo, n);
      hi = std::max(hi, n);
    }
  }
  EXPECT_LT(lo, 0.3f);  // really varies rather than sitting at 0.5
  EXPECT_GT(hi, 0.7f);
  // At whole coordinates the noise sits at its middle value, so sampling only at integers would
  // give a constant.
  EXPECT_FLOAT_EQ(perlinNoise(3, 4), 0.5f);  // lattice points
}

TEST(MathfNoise, PerlinSurvivesExtremeInput) {
  for (float v : {1e10f, -1e10f, 3e38f, kInf, -kInf, kNaN}) {
    float n = perlinNoise(v, 0.5f);
    // A NaN result would fail both comparisons, so they also prove that a number comes back.
    EXPECT_GE(n, 0) << v;
    EXPECT_LE(n, 1) << v;
  }
  // The pattern repeats every 256 units, also across zero: -0.3 matches 255.7.
  EXPECT_NEAR(perlinNoise(0.3f + 256, 0.7f), perlinNoise(0.3f, 0.7f), 1e-4f);
  EXPECT_NEAR(perlinNoise(-0.3f, 0.7f), perlinNoise(255.7f, 0.7f), 1e-4f);
}

TEST(MathfRounding, HalfToEven) {
  struct Case {
    float v;
    int expected;
  };
  // Ties go to the even neighbour, so 97.5 and 98.5 both give 98. The value just above -0.5 must
  // give 0, although subtracting a half in float would round it to exactly -1.
  const Case cases[] = {
      {98.5f, 98}, {97.5f, 98}, {-0.5f, 0}, {0.5f, 0},   {1.5f, 2}, {2.5f, 2},          {-1.5f, -2},
      {-2.5f, -2}, {2.4f, 2},   {2.6f, 3},  {-2.6f, -3}, {0, 0},    {1e9f, 1000000000}, {-0.49999997f, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt(c.v), c.expected) << c.v;
    EXPECT_EQ(roundHalfEven(c.v), c.expected) << c.v;
  }
  // Results that round to zero must not carry a minus sign.
  EXPECT_FALSE(std::signbit(roundHalfEven(-0.5)));
  EXPECT_FALSE(std::signbit(roundHalfEven(-0.2)));
  EXPECT_FALSE(std::signbit(roundHalfEven(-0.0)));
  // At this size doubles are whole numbers spaced 1 apart, so a method that adds a half could
  // shift the value.
  EXPECT_EQ(roundHalfEven(4503599627370497.0), 4503599627370497.0);  // already whole
  EXPECT_TRUE(std::isnan(roundHalfEven(std::nan(""))));
  EXPECT_EQ(roundHalfEven(-HUGE_VAL), -HUGE_VAL);
}

TEST(MathfRounding, IntConversionsSaturate) {
  struct Case {
    float v;
    int round, floor, ceil;
  };
  // Converting a float outside the int range is undefined in C++, so such values are pinned to
  // INT_MAX or INT_MIN, and NaN becomes 0. The row for -0.5 separates the three: it rounds to 0,
  // its floor is -1 and its ceiling is 0.
  const Case cases[] = {
      {-0.5f, 0, -1, 0},
      {1.25f, 1, 1, 2},
      {-1.25f, -1, -2, -1},
      {3, 3, 3, 3},
      {1e20f, INT_MAX, INT_MAX, INT_MAX},
      {-1e20f, INT_MIN, INT_MIN, INT_MIN},
      {kInf, INT_MAX, INT_MAX, INT_MAX},
      {kNaN, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInt(c.v), c.round) << c.v;
    EXPECT_EQ(floorToInt(c.v), c.floor) << c.v;
    EXPECT_EQ(ceilToInt(c.v), c.ceil) << c.v;
  }
}

}  // namespace
}  // namespace platform
