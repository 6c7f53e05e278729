// The bike's camera, display and rider on the flat test ground: the field of view with speed, the
// gear letters and colours, the views C cycles through, the reset key pressed twice, the camera on
// the thrown rider, the throw's speed threshold and the rider's animator parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "bike_test_scene.h"
#include "platform/anim/animator.h"
#include "platform/input/input_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "support/shipped_scenes.h"
#include "vehicles/bike/bike_animation.h"
#include "vehicles/bike/bike_camera.h"
#include "vehicles/bike/bike_control.h"

using namespace platform;

namespace {

class BikeHud : public test::ShippedScenes {
 public:
  void SetUp() override {
    ShippedScenes::SetUp();
    bike_test::loadTestScene(*t, "bike_flat.json");
    bike = t->engine.findObjectOfType<BikeControl>();
    camera = t->engine.findObjectOfType<BikeCamera>();
    rider = t->engine.findObjectOfType<BikeAnimation>();
    input = t->engine.system<InputSystem>();
    ASSERT_TRUE(bike && camera && rider && input);
    body = bike->getComponent<RigidBody>();
    gear = camera->BikeUI.GearText.get();
    ASSERT_TRUE(gear);
    // In touch mode the controls the test writes stay as set instead of being read from the keys;
    // C and G still work by key.
    bike->controlMode = ControlMode::touch;
  }
  // Takes two frames, one with the key down and one with it up, so that a later press of the same
  // key counts as new.
  void press(KeyCode k) {
    input->setKey(k, true);
    t->step();
    input->setKey(k, false);
    t->step();
  }
  // Rides straight at about `kph` for a while.
  void rideAt(float kph, int frames) {
    for (int i = 0; i < frames; ++i) {
      // Full throttle or none, so the speed hovers around kph; the last value stays set after the
      // return.
      bike->accelFwd = bike->speed < kph ? 1.0f : 0.0f;
      t->step();
    }
  }

  BikeControl* bike = nullptr;
  BikeCamera* camera = nullptr;
  BikeAnimation* rider = nullptr;
  InputSystem* input = nullptr;
  RigidBody* body = nullptr;
  Text* gear = nullptr;
};

bool same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

TEST_F(BikeHud, TheFieldOfViewIs60AtRestAndWidensWithSpeedTo90) {
  Camera* cam = camera->getComponent<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
  struct Case {
    float kph, fov;
  };
  for (Case c : {Case{150, 75}, Case{300, 90}, Case{450, 90}}) {
    // The expected angles follow 60 + speed / 10, held at 90: 150 (about 55.6 m/s) gives 75, 300
    // gives 90 and 450 would give 105.
    body->setVelocity({0, 0, c.kph / 2.7f});
    t->step();
    EXPECT_NEAR(cam->fieldOfView, c.fov, 1) << "at " << bike->speed;
  }
}

TEST_F(BikeHud, GearLettersAndColours) {
  const Color green{0, 1, 0, 1}, red{1, 0, 0, 1}, white{1, 1, 1, 1};
  t->step();
  EXPECT_EQ(gear->text, "N") << "the automatic at rest";
  EXPECT_TRUE(same(gear->color, white));
  rideAt(30, 120);
  EXPECT_EQ(gear->text, std::to_string(bike->currentGear));
  EXPECT_GE(bike->currentGear, 1);
  EXPECT_TRUE(same(gear->color, green));

  // The automatic would choose its own gear, so it is switched off before neutral and reverse are
  // set by hand.
  bike->bikeSetting.automaticGear = false;
  bike->NeutralGear = true;
  t->step();
  EXPECT_EQ(gear->text, "N");
  EXPECT_TRUE(same(gear->color, white));
  bike->NeutralGear = false;
  bike->currentGear = 0;
  t->step();
  EXPECT_EQ(gear->text, "R");
  EXPECT_TRUE(same(gear->color, red));
}

TEST_F(BikeHud, CCyclesThroughTheChaseViewAndTheBikesTwoMountedViews) {
  ASSERT_EQ(camera->cameraSwitchView.size(), 2u);
  EXPECT_EQ(camera->Switch, 0);
  press(KeyCode::C);
  EXPECT_EQ(camera->Switch, 1);
  t->step(60);
  // Switch 0 is the chase view, so the mounted views are shifted by one: Switch 1 uses entry 0.
  Transform* cockpit = camera->cameraSwitchView[0].get();
  EXPECT_LT((camera->transform().position() - cockpit->position()).magnitude(), 0.05f) << "sits on the view";
  press(KeyCode::C);
  EXPECT_EQ(camera->Switch, 2);
  press(KeyCode::C);
  EXPECT_EQ(camera->Switch, 0) << "and back to the chase view";
}

TEST_F(BikeHud, GPressedTwiceLiftsTheBikeOnce) {
  t->step(30);
  const float start = bike->transform().position().y;
  press(KeyCode::G);
  t->step(2);  // the lift comes with the next physics step
  const float up = body->velocity().y;
  EXPECT_GT(up, 2) << "thrown up (about a metre's worth, less the pull on wheels in the air)";
  press(KeyCode::G);  // within the two-second cool-down: nothing more
  t->step(2);
  EXPECT_LT(body->velocity().y, up) << "no second lift";
  float highest = 0;
  for (int i = 0; i < 90; ++i) {
    t->step();
    highest = std::max(highest, bike->transform().position().y - start);
  }
  EXPECT_GT(highest, 0.1f);
  EXPECT_LT(highest, 1.2f) << "never the authored force's tens of metres";
  // Eight frames of presses and steps, the 90 above and these 60 make 158, about 2.6 s at 60
  // frames a second, so the two-second cool-down is over.
  t->step(60);
  press(KeyCode::G);
  t->step(2);
  EXPECT_GT(body->velocity().y, 2) << "after the cool-down it lifts again";
}

// Rides at the wall from x = 200, z = 0; the throw happens when the bike is over the threshold.
class BikeThrow : public BikeHud, public ::testing::WithParamInterface<std::pair<float, bool>> {};

TEST_P(BikeThrow, ThrownOffAboveSpeed50Only) {
  const auto [kph, thrown] = GetParam();
  body->movePosition({200, 0.36f, 148});  // the nose a metre from the wall
  t->step(30);
  body->setVelocity({0, 0, kph / 2.7f});
  bike->accelFwd = 0;
  t->step();
  EXPECT_EQ(bike->crash, thrown) << "speed " << bike->speed;
  // A thrown rider is taken off the bike, so losing his parent must go hand in hand with the crash
  // flag.
  EXPECT_EQ(rider->transform().parent() == nullptr, thrown);
}

// 50 lies on the threshold itself and must not throw him; 53 lies just above it.
INSTANTIATE_TEST_SUITE_P(Speeds, BikeThrow, ::testing::Values(std::pair{50.0f, false}, std::pair{53.0f, true}));

TEST_F(BikeHud, WhileCrashedTheCameraLooksAtTheRider) {
  body->movePosition({200, 0.36f, 0});
  t->step(30);
  // One frame per call lets the loop stop as soon as he is thrown. 62 keeps clear of the threshold
  // of 50, and 150 m at about 23 m/s takes some 6.5 s, well inside the 30 s bound.
  for (int i = 0; i < 60 * 30 && !bike->crash; ++i) rideAt(62, 1);
  ASSERT_TRUE(bike->crash);
  t->step(30);
  Vec3 toRider = (rider->transform().position() - camera->transform().position()).normalized();
  // A dot product of 0.999 allows about 2.6 degrees off the rider.
  EXPECT_GT(dot(camera->transform().forward(), toRider), 0.999f);
}

TEST_F(BikeHud, TheRidersAnimatorHearsGroundedSpeedAndSteering) {
  Animator* anim = rider->getComponent<Animator>();
  ASSERT_TRUE(anim);
  rideAt(40, 240);
  EXPECT_NEAR(anim->getFloat("speed"), bike->speed, 0.01f);
  EXPECT_TRUE(anim->getBool("grounded"));
  // Thrown up into the air: "grounded" holds for 0.2 s, then goes.
  body->movePosition(bike->transform().position() + Vec3{0, 6, 0});
  // These two frames are not counted in airborne; at 60 a second they are about 0.03 s, which the
  // 0.04 tolerance covers.
  t->step(2);
  float airborne = 0;
  // The 1 s bound ends the loop if grounded never clears, and the check below then fails.
  while (anim->getBool("grounded") && airborne < 1) {
    t->step();
    airborne += static_cast<float>(t->dt);
  }
  EXPECT_NEAR(airborne, 0.2f, 0.04f);
}
