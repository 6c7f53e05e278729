// Every level left to itself: the player's car starts on solid ground, the camera shows the whole
// car body in the first frame, and after a minute with no input the car is still in the world.
#include <gtest/gtest.h>

#include <string>

#include "cameras/chase_camera.h"
#include "platform/core/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "support/shipped_scenes.h"

namespace {

using platform::Vec3;

class LevelsInWorld : public test::ShippedScenes, public ::testing::WithParamInterface<const char*> {
 public:
  // The player's car: the object tagged "Player" that carries the rigid body.
  platform::Object* car() {
    for (platform::Object* o : t->engine.findObjectsWithTag("Player"))
      if (o->getComponent<platform::RigidBody>()) return o;
    return nullptr;
  }
  // Solid ground (no trigger, not the car itself) within a few metres below the car.
  bool groundBelow(platform::Object& o) {
    constexpr uint32_t kNotTheCar = ~(1u << 8);
    return platform::Physics::raycast(o.transform().position() + Vec3{0, 1.5f, 0}, Vec3{0, -1, 0}, 5, kNotTheCar,
                                      platform::QueryTriggerInteraction::Ignore);
  }
};

TEST_P(LevelsInWorld, TheCarStartsOnTheCourseInViewAndStaysInTheWorld) {
  const std::string level = GetParam();
  ASSERT_TRUE(t->engine.scenes().loadNow(level));
  t->step(1);
  platform::Object* start = car();
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(groundBelow(*start)) << "the car starts off the course";

  platform::Camera* camera = platform::Camera::main();
  ASSERT_NE(camera, nullptr);
  // The corners of the car's body box as it stands (a world-aligned box round a car parked at an
  // angle would reach past the car itself).
  auto* body = start->getComponent<platform::BoxCollider>();
  ASSERT_NE(body, nullptr);
  const Vec3 c = body->center(), h = body->size() * 0.5f;
  for (int corner = 0; corner < 8; ++corner) {
    Vec3 local{c.x + (corner & 1 ? h.x : -h.x), c.y + (corner & 2 ? h.y : -h.y), c.z + (corner & 4 ? h.z : -h.z)};
    Vec3 v = camera->worldToViewportPoint(start->transform().transformPoint(local));
    EXPECT_TRUE(v.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1)
        << "corner " << corner << " of the car is outside the first frame's view at " << v.x << ", " << v.y << ", " << v.z;
  }

  // The chase camera's wall check looks past the car's own layer at every other layer.
  if (auto* chase = camera->getComponent<CarCamera>()) {
    EXPECT_EQ(chase->hitLayers() & (1u << start->layer()), 0u) << "the wall check would hit the car";
    EXPECT_EQ(chase->hitLayers() | (1u << start->layer()) | (1u << platform::Physics::ignoreRaycastLayer),
              platform::Physics::allLayers);
  }

  // A minute of nobody driving, looked at every half minute. Health drains may reload the level,
  // so the car is found again each time; the race is lost when every rival has finished.
  for (int check = 0; check < 2; ++check) {
    t->run(30);
    if (level == "4" && activeScene() == "Race Lost") break;
    ASSERT_EQ(activeScene(), level) << "the level ended by itself";
    platform::Object* later = car();
    ASSERT_NE(later, nullptr);
    Vec3 p = later->transform().position();
    EXPECT_GT(p.y, -20) << "the car fell out of the world";
    EXPECT_TRUE(groundBelow(*later)) << "the car is off the course at " << p.x << ", " << p.y << ", " << p.z;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelsInWorld,
                         ::testing::Values("1", "2", "C2MOt", "3", "C4MO", "4", "5", "6", "7", "8", "60", "17", "9", "10", "11",
                                           "12", "13", "14", "15", "16"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string("level_") + info.param; });

}  // namespace
