// Death volumes, checkpoints and goals; the health drains and the health pickups; the reset.
#include "flow/contact.h"
#include "flow/flow_fixture.h"
#include "flow/respawn.h"
#include "platform/core/time.h"
#include "platform/input/virtual_input.h"
#include "platform/math/vector_ops.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/widgets.h"

namespace flowtest {
namespace {

// Checks where death, checkpoints and goals send a body, how health drains and refills, and how
// the reset rights a car. Contacts are made by passing a tagged collider straight to the trigger
// callback, so no physics overlap is needed and the outcome depends on the tag and pose. Timed
// effects are checked just before and just after they fall due. Health is static and outlives the
// scene that drains it, so tests set it or count from its starting value of 100.
class Respawn : public FlowTest {
 public:
  void SetUp() override {
    FlowTest::SetUp();
    // The order of registration gives Level0 build index 0 and Level1 build index 1, which the
    // goal test compares by number.
    addScene("Level0", {[this](platform::Engine& e, platform::SceneId s) { buildLevel(e, s); }});
    addScene("Level1", {[this](platform::Engine& e, platform::SceneId s) { buildLevel(e, s); }});
    start("Level0");
    frames(1);
  }
  void buildLevel(platform::Engine& e, platform::SceneId s) {
    platform::Object& o = e.createObject("body", s);
    // A start pose away from the origin and turned by 30 degrees tells a return to the start from
    // a plain reset to zero. Gravity is off so that positions and velocities can be compared
    // exactly.
    o.transform().setPositionAndRotation({1, 0, 2}, platform::Quat::euler(0, 30, 0));
    o.addComponent<platform::RigidBody>().setUseGravity(false);
    // Each load of a level builds a new body, so the pointer is renewed here and later volumes act
    // on the one in the current scene.
    body = &o.addComponent<respawn>();
  }
  // A volume with a tag at a place; `body` enters it.
  platform::Object& enterVolume(const std::string& tag, platform::Vec3 at, float yaw = 0) {
    platform::Collider& c = taggedCollider(*engine, tag, tag);
    // The pose must be set before the callback runs, because a checkpoint's position and yaw
    // become the respawn pose.
    c.transform().setPositionAndRotation(at, platform::Quat::euler(0, yaw, 0));
    body->onTriggerEnter(c);
    return c.gameObject();
  }
  // Drops the first direct load, which was recorded for the start of the test, and leaves those
  // caused by goals. It needs start() to have run, since erasing from an empty list is undefined.
  std::vector<std::string> loads() const {
    auto all = requestedLoads("direct");
    all.erase(all.begin());
    return all;
  }
  respawn* body = nullptr;
};

TEST_F(Respawn, DeathBeforeAnyCheckpointReturnsToTheStart) {
  auto& rb = *body->getComponent<platform::RigidBody>();
  body->transform().setPosition({50, 0, 50});
  rb.setVelocity({10, 0, 0});
  enterVolume("death", {50, 0, 50});
  EXPECT_EQ(body->transform().position(), (platform::Vec3{1, 0, 2}));
  EXPECT_NEAR(body->transform().eulerAngles().y, 30, 1e-3);
  EXPECT_EQ(rb.velocity(), (platform::Vec3{}));
}

TEST_F(Respawn, DeathAfterACheckpointReturnsToTheCheckpoint) {
  platform::Object& checkpoint = enterVolume("checkpoint", {20, 0, 40}, 90);
  // The reference tests false once its object is destroyed, whereas the plain C++ reference would
  // dangle after the next frame.
  const platform::Ref<platform::Object> checkpointAlive(checkpoint);
  frames(1);
  EXPECT_FALSE(static_cast<bool>(checkpointAlive));  // each checkpoint counts once
  body->transform().setPosition({70, 0, 0});
  enterVolume("death", {70, 0, 0});
  EXPECT_EQ(body->transform().position(), (platform::Vec3{20, 0, 40}));
  EXPECT_NEAR(body->transform().eulerAngles().y, 90, 1e-3);
}

TEST_F(Respawn, GoalsCycleBuildIndicesOneZeroOne) {
  for (int expected : {1, 0, 1}) {
    platform::Object& goal = enterVolume("goal", {0, 0, 0});
    const platform::Ref<platform::Object> goalAlive(goal);
    seconds(1.9);
    EXPECT_FALSE(static_cast<bool>(goalAlive));
    EXPECT_EQ(activeScene(), expected == 1 ? "Level0" : "Level1");  // not yet: two seconds
    // 1.9 + 0.2 = 2.1 seconds, just past the two-second delay, so the load is caught on both sides
    // of its due time.
    seconds(0.2);
    EXPECT_EQ(engine->scenes().activeScene().buildIndex, expected);
    frames(1);
  }
  EXPECT_EQ(loads(), (std::vector<std::string>{"#1", "#0", "#1"}));
}

class Health : public FlowTest {
 public:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Menu");
    // The builder runs on every load of the level, so after a reload the pointer refers to the new
    // slider.
    addScene("Level", {[this](platform::Engine& e, platform::SceneId s) {
               platform::Object& o = e.createObject("manager", s);
               bar = &o.addComponent<platform::Slider>();
               bar->maxValue = 100;
               o.addComponent<PlayerManager>().healthBar = bar;
             }});
    start("Level");
  }
  platform::Slider* bar = nullptr;
};

// At two points a second, 49 drains by 49.01 seconds leave 100 - 98 = 2 and no reload yet. The
// 50th reaches zero, which restores 100 and loads the same level again.
TEST_F(Health, DrainsByTwoEachSecondAndReloadsAtZero) {
  seconds(1.01);
  EXPECT_EQ(PlayerManager::health, 98);
  EXPECT_EQ(bar->value(), 98);
  seconds(48);
  EXPECT_EQ(PlayerManager::health, 2);
  EXPECT_EQ(loadedScenes().size(), 1u);
  seconds(1.0);
  EXPECT_EQ(PlayerManager::health, 100);
  frames(1);
  EXPECT_EQ(loadedScenes(), (std::vector<std::string>{"Level", "Level"}));
}

TEST_F(Health, KeptAcrossScenesAndStoppedWhilePaused) {
  seconds(10.01);
  EXPECT_EQ(PlayerManager::health, 80);
  platform::Time::setTimeScale(0);
  seconds(5);
  EXPECT_EQ(PlayerManager::health, 80);
  platform::Time::setTimeScale(1);
  // The menu has no manager to drain health, so the static value stays at 80 from one scene to the
  // next.
  engine->scenes().loadScene("Menu");
  seconds(3);
  EXPECT_EQ(PlayerManager::health, 80);
}

TEST_F(Health, PickupHealthINFAddsAHundredAndOnlyToPlayerManager) {
  PlayerManager::health = 60;
  PlayerManager_C3::health = 60;
  platform::Object& pickup = object("pickup");
  const platform::Ref<platform::Object> pickupAlive(pickup);
  auto& inf = pickup.addComponent<pickup_Health_INF>();
  frames(1);
  // Any collider consumes it, and two in one step count once.
  inf.onTriggerEnter(taggedCollider(*engine, "Untagged"));
  inf.onTriggerEnter(taggedCollider(*engine, "Player"));
  // 60 + 100 = 160 and not 260: the second contact comes before the pickup is destroyed at the end
  // of the step, so it has to be ignored. Health may go above 100.
  EXPECT_EQ(PlayerManager::health, 160);
  EXPECT_EQ(PlayerManager_C3::health, 60);
  frames(1);
  EXPECT_FALSE(static_cast<bool>(pickupAlive));
  seconds(1.0);
  EXPECT_EQ(PlayerManager::health, 158);
  EXPECT_EQ(bar->value(), 100);  // shown full
}

TEST_F(Health, HealthPickupAmounts) {
  const std::pair<const char*, int> table[] = {
      {"pickup", 20}, {"pickup_Health", 90}, {"pickup_Health_INF", 100}, {"pickup_Health_Text", 0}};
  for (auto& [type, amount] : table) {
    // Health is set again for each row, and a row takes too few frames for the one-second drain to
    // disturb the sum.
    PlayerManager::health = 10;
    platform::Component& p = addByName(object(type), type);
    frames(1);
    enter(p, "Player");
    EXPECT_EQ(PlayerManager::health, 10 + amount) << type;
  }
}

// Starting from 30 shows that this manager raises health to full and does not merely skip the
// drain.
TEST_F(FlowTest, PlayerManager666MoHoldsItsHealthFull) {
  addScene("Level");
  start("Level");
  PlayerManager666Mo::health = 30;
  auto& bar = object("bar").addComponent<platform::Slider>();
  bar.maxValue = 100;
  object("manager").addComponent<PlayerManager666Mo>().healthBar = &bar;
  seconds(5.01);
  EXPECT_EQ(PlayerManager666Mo::health, 100);
  EXPECT_EQ(bar.value(), 100);
  EXPECT_EQ(loadedScenes().size(), 1u);
}

TEST_F(FlowTest, ResetPutsTheCarUprightOnTheNearestSafePointAtRest) {
  addScene("Level");
  start("Level");
  platform::Object& car = object("car");
  car.transform().setPositionAndRotation({9, 1, 0}, platform::Quat::euler(0, 0, 170));  // on its roof
  auto& rb = car.addComponent<platform::RigidBody>();
  rb.setUseGravity(false);
  auto& reset = car.addComponent<RE>();
  platform::Object& far = object("far");
  far.transform().setPosition({-50, 0, 0});
  platform::Object& near = object("near");
  near.transform().setPositionAndRotation({10, 0, 0}, platform::Quat::euler(20, 45, 0));
  // The near point is about 1.4 units from the car and the far one about 59. The far one comes
  // first and an empty entry sits between them, so taking the first entry or failing on an empty
  // one would show.
  reset.safePoints = {platform::Ref<platform::Transform>(far.transform()), nullptr,
                      platform::Ref<platform::Transform>(near.transform())};
  frames(1);
  // The speed is given after the first frame, so the zero velocity at the end must come from the
  // reset.
  rb.setVelocity({5, 0, 0});
  platform::VirtualInput::setTouchButton(1, "reset", true);
  frames(1);
  platform::VirtualInput::setTouchButton(1, "reset", false);
  EXPECT_EQ(car.transform().position(), (platform::Vec3{10, 0, 0}));
  EXPECT_NEAR(car.transform().eulerAngles().y, 45, 1e-3);
  // The near point is also pitched by 20 degrees. The car takes over its yaw of 45 but stays
  // upright, so the pitch is dropped.
  EXPECT_NEAR(platform::angleBetween(car.transform().up(), platform::Vec3::up()), 0, 1e-3);
  EXPECT_EQ(rb.velocity(), (platform::Vec3{}));
}

}  // namespace
}  // namespace flowtest
