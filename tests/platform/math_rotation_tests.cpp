// Rotations: Euler angles, look rotations, quaternion-vector products and vector turning helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector_ops.h"

namespace platform {
namespace {

::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-4f) {
  // One tolerance bounds the length of the difference, which covers all three components. A NaN in
  // either vector makes the comparison false, so it is reported as a failure.
  if (distance(actual, expected) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x
                                       << ", " << expected.y << ", " << expected.z << ")";
}

TEST(QuatEuler, AppliesZThenXThenY) {
  struct Case {
    Vec3 euler, in, out;
  };
  // The rows with two angles tell the orders apart. For (90, 90, 0) pitch first takes forward to
  // down, and the heading then leaves down alone. With the heading first, forward would become
  // right, and the pitch would leave it there.
  const Case cases[] = {
      {{0, 90, 0}, Vec3::forward(), Vec3::right()},  {{90, 0, 0}, Vec3::forward(), Vec3::down()},
      {{0, 0, 90}, Vec3::right(), Vec3::up()},       {{90, 90, 0}, Vec3::forward(), Vec3::down()},  // pitch before heading
      {{90, 0, 90}, Vec3::right(), Vec3::forward()},                                                // roll before pitch
      {{0, 90, 90}, Vec3::right(), Vec3::up()},                                                     // roll before heading
      {{0, 180, 0}, Vec3::forward(), Vec3::back()},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(Quat::euler(c.euler) * c.in, c.out)) << c.euler.x << "," << c.euler.y;
}

TEST(QuatEuler, ReadsBackInZeroTo360) {
  struct Case {
    Vec3 in, out;
  };
  // Looking straight down or up, heading and roll turn about the same line, so only their
  // combination can be recovered. It is reported as heading with roll 0: at pitch 90 the answer is
  // 30 - 20 = 10, and at -90 it is 30 + 20 = 50.
  const Case cases[] = {
      {{10, 20, 30}, {10, 20, 30}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{0, 370, 0}, {0, 10, 0}},
      {{45, 135, 225}, {45, 135, 225}},
      {{0, 0, 0}, {0, 0, 0}},
      {{80, 300, 5}, {80, 300, 5}},
      {{89.9f, 40, 25}, {89.9f, 40, 25}},
      {{-89.9f, 40, 25}, {270.1f, 40, 25}},
      {{90, 30, 0}, {90, 30, 0}},
      {{-90, 30, 0}, {270, 30, 0}},  // straight down / up: roll 0
      {{90, 30, 20}, {90, 10, 0}},
      {{-90, 30, 20}, {270, 50, 0}},
  };
  for (const auto& c : cases) {
    Vec3 e = Quat::euler(c.in).eulerAngles();
    for (int i = 0; i < 3; ++i) {
      // Comparing through deltaAngle lets 359.999 pass for 0, since the two are almost the same
      // angle. The two checks below then hold the result to the range from 0 up to but not
      // including 360.
      EXPECT_NEAR(deltaAngle(e[i], c.out[i]), 0, 2e-3f) << "axis " << i << " of " << c.in.x << "," << c.in.y;
      EXPECT_GE(e[i], 0);
      EXPECT_LT(e[i], 360);
    }
  }
}

TEST(QuatEuler, RoundTripGivesTheSameRotation) {
  // Near and at straight up/down the angles themselves are not unique, but the rotation must be.
  const float pitches[] = {0, 30, -45, 89, 89.9f, 89.99f, 90, 90.01f, -89.9f, -89.99f, -90, 120, 270, 269.95f};
  const float others[] = {0, 17, -60, 135, 200, 359};
  for (float x : pitches) {
    for (float y : others) {
      for (float z : others) {
        Quat q = Quat::euler(x, y, z);
        Quat back = Quat::euler(q.eulerAngles());
        // Compares rotations, not angles, because one rotation has several sets of angles: (120,
        // 0, 0) and (60, 180, 180) are the same turn.
        ASSERT_LT(angle(q, back), 1e-3f) << x << ", " << y << ", " << z;
      }
    }
  }
}

TEST(QuatEuler, YawAloneIsTheHeadingToTheBit) {
  // Including straight up and down, where heading and roll share one angle, and unnormalised input.
  const float pitches[] = {0, 30, -45, 89.99f, 90, -90, 120, 269.95f};
  const float others[] = {0, 17, -60, 135, 200, 359};
  for (float x : pitches)
    for (float y : others)
      for (float z : others)
        for (float length : {1.0f, 3.0f}) {
          Quat q = Quat::euler(x, y, z);
          // Scaling all four parts by 3 keeps the rotation but breaks unit length, so both ways of
          // finding the heading have to cope with that alike.
          q = {q.x * length, q.y * length, q.z * length, q.w * length};
          float heading = q.eulerAngles().y, yaw = q.yaw();
          // A bitwise comparison is stricter than ==, as it also tells 0 from -0. Callers may
          // therefore swap yaw() for eulerAngles().y without changing any result.
          ASSERT_EQ(std::memcmp(&heading, &yaw, sizeof yaw), 0) << x << ", " << y << ", " << z << ": " << heading << " " << yaw;
        }
}

TEST(QuatLook, ForwardMapsToDirectionAndUpFollowsHint) {
  struct Case {
    Vec3 forward, up;
  };
  // Includes directions that are not unit length, a hint pointing down, and forwards that lie
  // along the hint, such as (0, 5, 0) with (0, 1, 0).
  const Case cases[] = {
      {{0, 0, 1}, {0, 1, 0}},      {{1, 0, 0}, {0, 1, 0}},     {{0, 0, -1}, {0, 1, 0}}, {{1, 2, 3}, {0, 1, 0}},
      {{-4, -1, 0.5f}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 0}},     {{1, 1, 0}, {0, 0, 1}},  {{0, 5, 0}, {0, 1, 0}},
      {{0, -2, 0}, {0, 1, 0}},     {{0.3f, 0, 0}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    Quat q = Quat::lookRotation(c.forward, c.up);
    ASSERT_TRUE(q.isFinite());
    // lookRotation accepts a forward of any length, so the expected direction is normalised here
    // before comparing.
    Vec3 f = c.forward.normalized();
    EXPECT_TRUE(near(q * Vec3::forward(), f)) << "forward of case " << c.forward.x << "," << c.forward.y;
    Vec3 up = q * Vec3::up(), right = q * Vec3::right();
    EXPECT_NEAR(dot(up, f), 0, 1e-4f);
    EXPECT_NEAR(up.magnitude(), 1, 1e-4f);
    // When forward is parallel to the hint the cross product vanishes and the hint says nothing
    // about roll. Those cases need only a finite, unit, perpendicular up.
    if (cross(c.up, f).magnitude() > 1e-3f) {
      EXPECT_GT(dot(up, c.up), 0) << "up should lean towards the hint";
      EXPECT_NEAR(dot(right, c.up), 0, 1e-4f) << "up should lie in the plane of forward and hint";
    }
  }
  // A zero vector has no direction to look in, and the answer is no rotation rather than NaN.
  EXPECT_EQ(Quat::lookRotation(Vec3{}), Quat::identity());
}

TEST(QuatVector, RotatesVectors) {
  struct Case {
    float degrees;
    Vec3 axis, in, out;
  };
  // Axes need not be unit length. Turning (2, 0, 0) by 45 degrees about (0, 3, 0) gives 2 * cos 45
  // = 1.414 along x and -1.414 along z, so the vector's own length is kept and the axis length has
  // no effect.
  const Case cases[] = {
      {90, Vec3::up(), Vec3::forward(), Vec3::right()},
      {-90, Vec3::up(), Vec3::forward(), Vec3::left()},
      {90, Vec3::right(), Vec3::up(), Vec3::forward()},
      {90, Vec3::forward(), Vec3::right(), Vec3::up()},
      {180, {1, 1, 0}, Vec3::right(), Vec3::up()},
      {120, {1, 1, 1}, Vec3::right(), Vec3::up()},
      {45, {0, 3, 0}, {2, 0, 0}, {std::sqrt(2.0f), 0, -std::sqrt(2.0f)}},
      {30, Vec3{}, {1, 2, 3}, {1, 2, 3}},  // no axis: no rotation
  };
  for (const auto& c : cases) EXPECT_TRUE(near(Quat::angleAxis(c.degrees, c.axis) * c.in, c.out)) << c.degrees;

  Quat q = Quat::euler(20, 50, -10);
  EXPECT_TRUE(near(q.inverse() * (q * Vec3{1, 2, 3}), {1, 2, 3}));
  // Multiplying quaternions must mean the same as applying them one after the other.
  EXPECT_TRUE(near((q * q) * Vec3::forward(), q * (q * Vec3::forward())));
}

TEST(QuatFromTo, MapsOneDirectionOntoAnother) {
  const Vec3 dirs[] = {Vec3::forward(), Vec3::back(), Vec3::right(), Vec3::left(), Vec3::up(), {1, -2, 0.5f}};
  // All 36 ordered pairs are tried, including a direction with itself and exact opposites such as
  // forward and back. Opposites have no single turning axis, so only where the direction lands is
  // checked, not the path.
  for (Vec3 a : dirs) {
    for (Vec3 b : dirs) {
      Quat q = Quat::fromToRotation(a, b);
      EXPECT_TRUE(near(q * a.normalized(), b.normalized()));
    }
  }
}

TEST(QuatSlerp, TurnsAtConstantRate) {
  Quat a = Quat::identity(), b = Quat::euler(0, 90, 0);
  // A quarter of the 90 degree turn is 22.5 degrees.
  EXPECT_NEAR(angle(a, slerp(a, b, 0.25f)), 22.5f, 1e-2f);
  EXPECT_NEAR(angle(a, rotateTowards(a, b, 30)), 30, 1e-2f);
  // The limit of 200 degrees is more than the 90 that are left, so the turn stops at b instead of
  // passing it.
  EXPECT_NEAR(angle(rotateTowards(a, b, 200), b), 0, 1e-2f);
}

TEST(VectorOps, AngleBetween) {
  struct Case {
    Vec3 a, b;
    float expected;
  };
  // The tiny and huge rows guard the arithmetic: squaring 1e20 gives 1e40, which overflows a
  // float. The last row is a very small angle, 0.001 radians or 0.0572958 degrees, where an
  // arccosine of a float close to 1 loses most of its precision. A zero vector gives 0.
  const Case cases[] = {
      {Vec3::right(), Vec3::forward(), 90},
      {{1, 2, 3}, {-1, -2, -3}, 180},
      {{1, 2, 3}, {2, 4, 6}, 0},
      {{1, 0, 0}, {1, 1, 0}, 45},
      {Vec3{}, Vec3::up(), 0},
      {{1e-7f, 0, 0}, {0, 1e-7f, 0}, 90},
      {{1e20f, 0, 0}, {0, 0, 3e20f}, 90},
      {{1, 0.001f, 0}, {1, 0, 0}, 0.0572958f},
  };
  for (const auto& c : cases) EXPECT_NEAR(angleBetween(c.a, c.b), c.expected, 1e-3f) << c.expected;
}

TEST(VectorOps, SignedAngleMatchesAngleAxisTurns) {
  for (float degrees : {-170.0f, -90.0f, -10.0f, 10.0f, 90.0f, 170.0f}) {
    Vec3 axis{0.2f, 1, -0.3f};
    // The cross product makes the start perpendicular to the axis, so the turn sweeps the full
    // angle. A start leaning towards the axis would trace a cone and measure less.
    Vec3 from = cross(axis, Vec3::right()).normalized();
    Vec3 to = Quat::angleAxis(degrees, axis) * from;
    EXPECT_NEAR(signedAngle(from, to, axis), degrees, 1e-2f);
  }
}

TEST(VectorOps, RotateTowardsTurnsAndScales) {
  const float quarter = kPi / 2;
  struct Case {
    Vec3 from, to;
    // Two separate limits for one step: how far the direction may turn, and how much the length
    // may change.
    float radians, magnitude;
    Vec3 expected;
  };
  const float h = std::sqrt(0.5f);
  // In the second row the direction turns 45 of the 90 degrees while the length grows from 1 by at
  // most 1 to 2, giving 2 * 0.7071 on both axes. In the third row both limits exceed what is
  // needed, so the result is the target itself.
  const Case cases[] = {
      {Vec3::forward(), Vec3::right(), quarter / 2, 0, {h, 0, h}},
      {Vec3::forward(), Vec3::right() * 3, quarter / 2, 1, {2 * h, 0, 2 * h}},
      {Vec3::forward(), Vec3::right() * 3, 10, 10, Vec3::right() * 3},
      {Vec3::forward() * 2, Vec3::forward() * 5, 1, 1, Vec3::forward() * 3},
      {Vec3::forward(), Vec3::right(), -quarter, 0, Vec3::left()},  // negative turns away
      {Vec3::forward(), Vec3::right(), -10, 0, Vec3::left()},       // but not past opposite
      {Vec3{}, Vec3::right() * 4, 1, 1, Vec3::right()},             // zero start just moves
  };
  for (const auto& c : cases) EXPECT_TRUE(near(rotateTowards(c.from, c.to, c.radians, c.magnitude), c.expected));

  // Opposite directions still turn, by the requested angle, through some perpendicular.
  Vec3 r = rotateTowards(Vec3::forward(), Vec3::back(), quarter, 0);
  // Which perpendicular is taken is left open, so only the angle and the length are fixed.
  EXPECT_NEAR(angleBetween(r, Vec3::forward()), 90, 1e-3f);
  EXPECT_NEAR(r.magnitude(), 1, 1e-5f);
}

TEST(VectorOps, SlerpMoveClampReflect) {
  // Direction and length are blended separately: halfway the direction is at 45 degrees and the
  // length is (1 + 3) / 2 = 2, which is the length of (1, 0, 1) times the root of 2.
  EXPECT_TRUE(near(slerp(Vec3::forward(), Vec3::right() * 3, 0.5f), Vec3{1, 0, 1} * std::sqrt(2.0f)));
  // A fraction of 2 is held at 1, so the result does not swing past the end.
  EXPECT_TRUE(near(slerp(Vec3::forward(), Vec3::right(), 2), Vec3::right()));
  // Normalising must leave the result unchanged, which shows that the length stays 1 even while
  // turning between opposites.
  EXPECT_TRUE(near(slerp(Vec3::forward(), Vec3::back(), 0.5f).normalized() * 1, slerp(Vec3::forward(), Vec3::back(), 0.5f)));
  EXPECT_NEAR(angleBetween(slerp(Vec3::forward(), Vec3::back(), 0.5f), Vec3::forward()), 90, 1e-3f);
  EXPECT_TRUE(near(slerp(Vec3{}, Vec3::up() * 2, 0.5f), Vec3::up()));

  // The target is 5 away, so a step of 2.5 covers half of each component.
  EXPECT_TRUE(near(moveTowards(Vec3{}, {3, 4, 0}, 2.5f), {1.5f, 2, 0}));
  EXPECT_TRUE(near(moveTowards(Vec3{}, {3, 4, 0}, 9), {3, 4, 0}));
  // With no distance left there is no direction to divide out, and the point must stay where it is
  // instead of becoming NaN.
  EXPECT_TRUE(near(moveTowards({1, 1, 1}, {1, 1, 1}, 0), {1, 1, 1}));

  EXPECT_TRUE(near(clampMagnitude({3, 4, 0}, 2.5f), {1.5f, 2, 0}));
  EXPECT_TRUE(near(clampMagnitude({3, 4, 0}, 9), {3, 4, 0}));
  // A negative limit counts as 0 and gives the zero vector, rather than one flipped to point
  // backwards.
  EXPECT_TRUE(near(clampMagnitude({3, 4, 0}, -1), {}));

  EXPECT_TRUE(near(reflect({1, -1, 0}, Vec3::up()), {1, 1, 0}));
  // The normal is brought to unit length first. Used as it is, a length of 5 would scale the
  // correction by 25 and give a y of 49 instead of 1. A zero normal, checked next, leaves the
  // vector as it came.
  EXPECT_TRUE(near(reflect({1, -1, 0}, Vec3::up() * 5), {1, 1, 0}));
  EXPECT_TRUE(near(reflect({1, -1, 0}, Vec3{}), {1, -1, 0}));
}

}  // namespace
}  // namespace platform
