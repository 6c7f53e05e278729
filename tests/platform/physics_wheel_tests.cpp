// Wheel colliders on a 1,000 kg four-wheeled body: resting, driving, braking, slips, steering.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "support/physics_scene.h"

using namespace platform;
using test::CarParts;
using test::PhysicsScene;

namespace {

// The vertical part is left out, so bouncing on the suspension does not count as driving speed.
float horizontalSpeed(const RigidBody& b) {
  Vec3 v = b.velocity();
  return std::sqrt(v.x * v.x + v.z * v.z);
}

// A fresh car on flat ground for one run. The car's parts live in the scene's engine, so they must
// not be used after the scene is gone. With heading 0 the car faces +z.
struct CarRun {
  PhysicsScene s;
  CarParts car;
  CarRun(float heading = 0) {
    s.ground(400);
    car = s.car({0, 0.3f, 0}, heading);
  }
  void motor(float t) {
    for (auto* w : car.wheels) w->setMotorTorque(t);
  }
  void brake(float t) {
    for (auto* w : car.wheels) w->setBrakeTorque(t);
  }
  void steer(float d) {
    // Wheels 0 and 1 are the steered pair; motor and brake torque go to all the wheels.
    car.wheels[0]->setSteerAngle(d);
    car.wheels[1]->setSteerAngle(d);
  }
};

}  // namespace

TEST(PhysicsWheels, ParkedCarSettlesLevelAndStaysPut) {
  CarRun r;
  r.s.seconds(2);
  Vec3 start = r.car.body->transform().position();
  Vec3 up = r.car.rigidbody->rotation() * Vec3::up();
  EXPECT_GT(up.y, 0.9999f) << "level";
  EXPECT_LT(r.car.rigidbody->velocity().magnitude(), 0.02f);
  for (auto* w : r.car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit)) << w->name();
    EXPECT_LT(std::fabs(hit.forwardSlip), 0.01f);
    EXPECT_LT(std::fabs(hit.sidewaysSlip), 0.01f);
    // 1000 kg at 9.81 m/s² on four wheels is 2452.5 N for each, and 5 % of that, about 123 N, is
    // allowed either way.
    EXPECT_NEAR(hit.force, 1000 * 9.81f / 4, 1000 * 9.81f / 4 * 0.05f) << "each wheel carries a quarter";
    EXPECT_NEAR(w->sprungMass(), 250, 1);
  }
  // A speed just under the 0.02 m/s allowed above would still add up to 0.6 m in 30 s, so the
  // drift itself is measured too.
  r.s.seconds(30);
  Vec3 end = r.car.body->transform().position();
  EXPECT_LT((end - start).magnitude(), 0.005f) << "no creep";
}

TEST(PhysicsWheels, MotorDrivesStraightWithSpinMatchingRoadSpeed) {
  CarRun r;
  r.s.seconds(1);
  r.motor(200);
  while (horizontalSpeed(*r.car.rigidbody) < 15 && r.s.engine.time().time < 30) r.s.step();
  // The loop also ends after 30 s of scene time, so this tells a car that got up to speed from one
  // that ran out of time.
  ASSERT_GE(horizontalSpeed(*r.car.rigidbody), 15);
  Vec3 p = r.car.body->transform().position();
  EXPECT_LT(std::fabs(p.x), 0.05f * p.z) << "straight ahead";
  // A driven wheel turns faster than the road passes, so the drive is taken off before spin and
  // speed are compared.
  r.motor(0);
  r.s.seconds(1);  // rolling at a steady speed
  float speed = horizontalSpeed(*r.car.rigidbody);
  for (auto* w : r.car.wheels) {
    // Turns per minute become turns per second, then metres per second by the circumference: with
    // a radius of 0.3 m, 477 rpm would be about 15 m/s.
    float roll = w->rpm() / 60 * 2 * 3.14159265f * w->radius;
    EXPECT_NEAR(roll, speed, 0.05f * speed) << w->name();
  }
}

TEST(PhysicsWheels, BrakesStopTheCarAndLargestBrakeLocksWithoutNaN) {
  // The first torque is an ordinary one. The largest float is there because arithmetic on it can
  // overflow to infinity and from there to NaN.
  for (float brake : {1500.0f, FLT_MAX}) {
    CarRun r;
    r.s.seconds(1);
    r.car.rigidbody->setVelocity({0, 0, 15});
    for (auto* w : r.car.wheels) w->setMotorTorque(0);
    r.s.step();
    r.brake(brake);
    // Two steps are enough to lock the wheels while the car is still moving; once it stood still
    // there would be no slide to measure.
    r.s.step(2);
    if (brake == FLT_MAX) {
      for (auto* w : r.car.wheels) {
        EXPECT_EQ(w->rpm(), 0) << "locked";
        WheelHit hit;
        w->getGroundHit(hit);
        EXPECT_LT(hit.forwardSlip, -0.5f) << "a locked wheel slides: negative slip";
        EXPECT_TRUE(std::isfinite(hit.forwardSlip));
      }
    }
    r.s.seconds(6);
    EXPECT_LT(horizontalSpeed(*r.car.rigidbody), 0.05f) << brake;
    EXPECT_TRUE(r.car.body->transform().position().isFinite());
    for (auto* w : r.car.wheels) EXPECT_TRUE(std::isfinite(w->rpm()));
  }
}

TEST(PhysicsWheels, WheelspinGivesPositiveForwardSlip) {
  CarRun r;
  r.s.seconds(1);
  // Fifteen times the torque of the straight-line test, and read after five steps, while the
  // wheels still turn much faster than the car moves.
  r.motor(3000);
  r.s.step(5);
  for (auto* w : r.car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->getGroundHit(hit));
    EXPECT_GT(hit.forwardSlip, 0.3f) << w->name();
  }
}

TEST(PhysicsWheels, SidewaysSlipGrowsWithTheSidewaysPush) {
  float last = 0;
  for (float push : {1000.0f, 3000.0f, 6000.0f}) {
    // Each push gets a new car, so no sideways speed carries over from the weaker one before it.
    CarRun r;
    r.s.seconds(1);
    r.car.rigidbody->setVelocity({0, 0, 10});
    r.s.step();
    for (int i = 0; i < 10; ++i) {
      // The force is added again before every one of the ten steps to keep the push up.
      r.car.rigidbody->addForce({push, 0, 0});
      r.s.step();
    }
    WheelHit hit;
    ASSERT_TRUE(r.car.wheels[2]->getGroundHit(hit));
    EXPECT_GT(std::fabs(hit.sidewaysSlip), last) << push;
    last = std::fabs(hit.sidewaysSlip);
  }
  // The slips must not just grow: the strongest push has to give one well above rounding noise.
  EXPECT_GT(last, 0.01f);
}

TEST(PhysicsWheels, WheelInTheAirReportsNoHit) {
  CarRun r;
  r.car.body->transform().setPosition({0, 20, 0});
  r.car.wheels[0]->setMotorTorque(50);
  r.s.step(3);
  for (auto* w : r.car.wheels) {
    WheelHit hit;
    // A leftover value is planted so that the checks below prove a miss clears the hit instead of
    // leaving it as it was.
    hit.forwardSlip = 7;
    EXPECT_FALSE(w->getGroundHit(hit));
    EXPECT_FALSE(w->isGrounded());
    EXPECT_EQ(hit.normal, Vec3{});
    EXPECT_EQ(hit.forwardSlip, 0);
    EXPECT_EQ(hit.sidewaysSlip, 0);
  }
  EXPECT_GT(r.car.wheels[0]->rpm(), 0) << "a driven wheel spins up in the air";
  Vec3 pos;
  Quat rot;
  r.car.wheels[1]->getWorldPose(pos, rot);
  EXPECT_NEAR(pos.y, r.car.wheels[1]->transform().position().y - r.car.wheels[1]->suspensionDistance, 1e-4f)
      << "hanging at full travel";
}

// Wheels hung 0.3 m below the body's box, as on a motorbike: a hard landing stops the box on the
// ground (its sweep does) with the wheels' tops inside the ground.
struct LowWheels : CarRun {
  float restHeight = 0;
  LowWheels() {
    // The base constructor has already built the car, so its wheels can be moved here; x and z are
    // kept.
    for (auto* w : car.wheels) {
      Vec3 p = w->transform().localPosition();
      w->transform().setLocalPosition({p.x, -0.1f, p.z});
    }
    car.body->transform().setPosition({0, 0.6f, 0});
    s.seconds(2);
    // The resting height is measured, not worked out from the springs, so the tests compare a
    // recovered car with one that settled normally.
    restHeight = car.body->transform().position().y;
  }
};

TEST(PhysicsWheels, AWheelWhoseTopSankIntoTheGroundPushesTheBodyBackOut) {
  {
    SCOPED_TRACE("put with the wheels' tops 0.1 m into the ground");
    LowWheels r;
    // The wheels hang at -0.1 in the body's space, so a body at y = 0 puts their tops at -0.1.
    r.car.body->transform().setPosition({0, 0, 0});
    r.s.step();
    for (auto* w : r.car.wheels) {
      WheelHit hit;
      EXPECT_TRUE(w->getGroundHit(hit)) << w->name();
      EXPECT_NEAR(hit.point.y, 0, 0.01f) << "the surface above the top";
      EXPECT_GT(hit.normal.y, 0.999f);
      EXPECT_NEAR(w->compression(), w->suspensionDistance, 1e-5f) << "fully compressed";
    }
    r.s.seconds(3);
    EXPECT_NEAR(r.car.body->transform().position().y, r.restHeight, 0.01f) << "back on its wheels";
  }
  {
    SCOPED_TRACE("sunk 0.1 m, nose down 3 degrees, sliding on at 25 m/s");
    LowWheels r;
    r.car.body->transform().setPositionAndRotation({0, 0, 0}, Quat::euler(3, 0, 0));
    r.car.rigidbody->setVelocity({0, 0, 25});
    float out = -1;  // s until every wheel's top is above the ground again
    // 150 steps make up the 3 s named below; the loop stops early once a time has been stored in
    // out.
    for (int i = 0; i < 150 && out < 0; ++i) {
      r.s.step();
      bool above = true;
      for (auto* w : r.car.wheels) above = above && w->transform().position().y > 0;
      // Step i has already run, so i + 1 steps have passed.
      if (above) out = (i + 1) * test::PhysicsScene::kStep;
    }
    EXPECT_GE(out, 0) << "still in the ground after 3 s";
    EXPECT_LT(out, 0.5f);
  }
  for (float speed : {15.f, 30.f}) {
    SCOPED_TRACE("a dive at " + std::to_string(speed) + " m/s");
    LowWheels r;
    r.car.rigidbody->setVelocity({0, -speed, 5});
    r.s.seconds(3);
    for (auto* w : r.car.wheels) EXPECT_TRUE(w->isGrounded()) << w->name();
    EXPECT_NEAR(r.car.body->transform().position().y, r.restHeight, 0.02f) << "back on its wheels";
  }
}

TEST(PhysicsWheels, LowSpeedSteeringFollowsTheBicycleCircle) {
  CarRun r;
  r.s.seconds(1);
  const float steer = 15;
  r.steer(steer);
  r.car.rigidbody->setVelocity({0, 0, 3});
  // Hold about 3 m/s with a little drive.
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < 1500; ++i) {
    r.motor(horizontalSpeed(*r.car.rigidbody) < 3 ? 60.0f : 0.0f);
    r.s.step();
    // The first 6 s let the car settle into its turn. The remaining 24 s at 3 m/s cover about 72
    // m, more than the 61 m of a full circle, so x reaches both of its extremes.
    if (i > 300) {
      float x = r.car.body->transform().position().x;
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
    }
  }
  float radius = (maxX - minX) / 2;
  // Wheelbase over the tangent of the steering angle: 2.6 / tan 15° is about 9.7 m. The 20 %
  // margin accepts roughly 7.8 to 11.6 m.
  float bicycle = 2.6f / std::tan(steer * 3.14159265f / 180);
  EXPECT_NEAR(radius, bicycle, 0.2f * bicycle);
}

TEST(PhysicsWheels, FastCarDoesNotPassThroughAThinWall) {
  CarRun r;
  r.s.staticBox("Wall", {0, 1.5f, 30}, {20, 3, 0.5f});
  r.s.seconds(0.5f);
  // At 60 m/s the car covers 1.2 m in a 0.02 s step, more than twice the wall's thickness, so
  // checking for overlap only at the end of each step could miss the wall.
  r.car.rigidbody->setVelocity({0, 0, 60});
  r.s.seconds(1.5f);
  EXPECT_LT(r.car.body->transform().position().z, 30);
}

TEST(PhysicsWheels, FrictionCurveRisesPeaksFallsAndFlattens) {
  // The numbers give a peak of 1 at a slip of 0.4, a level of 0.5 from a slip of 0.8 on, and a
  // stiffness of 1.
  WheelFrictionCurve c{0.4f, 1, 0.8f, 0.5f, 1};
  EXPECT_EQ(c.evaluate(0), 0);
  EXPECT_NEAR(c.evaluate(0.4f), 1, 1e-5f);
  EXPECT_NEAR(c.evaluate(-0.4f), -1, 1e-5f);
  // A straight line up to the peak would give exactly 0.5 here, so the curve must bulge above it.
  EXPECT_GT(c.evaluate(0.2f), 0.5f);
  EXPECT_LT(c.evaluate(0.6f), 1);
  EXPECT_GT(c.evaluate(0.6f), 0.5f);
  EXPECT_NEAR(c.evaluate(0.8f), 0.5f, 1e-5f);
  EXPECT_NEAR(c.evaluate(50), 0.5f, 1e-5f);
  // Even an infinite slip must land on the flat part and not turn into NaN.
  EXPECT_NEAR(c.evaluate(INFINITY), 0.5f, 1e-5f);
  c.stiffness = 2;
  // Stiffness scales the result and leaves the slip alone: the peak stays at 0.4 and doubles from
  // 1 to 2.
  EXPECT_NEAR(c.evaluate(0.4f), 2, 1e-5f);
}
