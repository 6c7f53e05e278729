// Fast vehicles against walls and the ground: at any speed up to 150 m/s a car stops at a wall of
// any thickness from 0.2 m and never ends up inside or below the ground.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/physics_scene.h"

using namespace platform;

namespace {

constexpr float kWallFace = 30;  // the near face of the wall, ahead of the car along +z
// The ground's top is at y = 0.

// Measured on the car's body box (its world bounds, which Bullet pads by a few centimetres).
struct Trip {
  float furthest = -1e9f;  // the furthest its nose got along z
  float lowest = 1e9f;     // the lowest its underside got
  float endLowest = 0;     // its underside at the end
  float endFurthest = 0;
};

// A car resting on the ground is launched at `velocity`; where it went over two seconds.
Trip launch(Vec3 velocity, float wallThickness) {
  test::PhysicsScene s;
  s.ground();
  if (wallThickness > 0) s.staticBox("Wall", {0, 2, kWallFace + wallThickness / 2}, {30, 4, wallThickness});
  test::CarParts car = s.car({0, 0.6f, 0});
  s.seconds(0.5f);  // settled on its wheels
  car.rigidbody->setVelocity(velocity);
  const Collider* box = car.body->getComponent<BoxCollider>();
  Trip r;
  for (int i = 0; i < 100; ++i) {
    s.step();
    Bounds b = box->bounds();
    r.furthest = std::max(r.furthest, b.max().z);
    r.lowest = std::min(r.lowest, b.min().y);
    r.endLowest = b.min().y;
    r.endFurthest = b.max().z;
  }
  return r;
}

TEST(FastVehicles, NoSpeedPassesAWallOrEndsBelowTheGround) {
  for (float speed : {30.f, 50.f, 70.f, 95.f, 100.f, 120.f, 150.f})
    for (float thickness : {0.2f, 0.5f, 1.f, 2.f, 5.f}) {
      SCOPED_TRACE("speed " + std::to_string(speed) + " m/s, wall " + std::to_string(thickness) + " m");
      Trip r = launch({0, 0, speed}, thickness);
      // At most a few centimetres into the wall for one step, never through it.
      EXPECT_LT(r.furthest, kWallFace + 0.3f);
      EXPECT_LT(r.endFurthest, kWallFace + 0.1f);
      EXPECT_GT(r.endLowest, -0.1f) << "the car ends inside or below the ground";
      EXPECT_GT(r.lowest, -0.3f);
    }
}

TEST(FastVehicles, ADiveIntoTheGroundStopsOnIt) {
  for (float speed : {30.f, 70.f, 100.f, 150.f}) {
    SCOPED_TRACE("speed " + std::to_string(speed) + " m/s");
    for (Vec3 v : {Vec3{0, -speed, 0}, Vec3{0, -speed * 0.5f, speed * 0.5f}}) {
      Trip r = launch(v, 0);
      EXPECT_GT(r.endLowest, -0.1f);
      EXPECT_GT(r.lowest, -0.3f);
    }
  }
}

}  // namespace
