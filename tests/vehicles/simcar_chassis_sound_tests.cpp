// The simulated car's chassis aids and sounds: the anti-roll bar, drag along each axis, the wing,
// the same air at any frame rate, and the engine and skid sounds.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_source.h"
#include "simcar_fixture.h"
#include "vehicles/simcar/chassis_aids.h"
#include "vehicles/simcar/sound_controller.h"

using namespace platform;
using simcar::AerodynamicResistance;
using simcar::AntiRollBar;
using simcar::SoundController;
using simcar::Wing;
using simcar_test::SimCar;
using simcar_test::SimcarScene;

// Force is 10000 times the first wheel's compression minus the second's, with the opposite sign on
// the second: 0.7 and 0.2 give 5000 and -5000. The cases share one bar, so a force that added up
// from call to call would fail the third.
TEST_F(SimcarScene, AntiRollBarPushesByTheCompressionDifference) {
  SimCar car = makeCar({0, 50, 0}, false);
  auto& bar = car.object->addComponent<AntiRollBar>();
  bar.wheel1 = Ref<simcar::Wheel>(car.wheels[0]);
  bar.wheel2 = Ref<simcar::Wheel>(car.wheels[1]);
  const std::tuple<float, float, float> cases[] = {{0.5f, 0.5f, 0}, {1, 0, 10000}, {0, 1, -10000}, {0.7f, 0.2f, 5000}};
  for (auto [c1, c2, force] : cases) {
    car.wheels[0]->compression = c1;
    car.wheels[1]->compression = c2;
    // Called directly, with no engine step between, so the compressions set by hand are the ones
    // it reads.
    bar.onFixedStep();
    EXPECT_NEAR(car.wheels[0]->suspensionForceInput, force, 0.01f);
    EXPECT_NEAR(car.wheels[1]->suspensionForceInput, -force, 0.01f);
  }
}

// Squaring a speed loses its sign, so each axis has to put it back to oppose the motion. Falling
// at 5 m/s gives 2 x 4 x 25 = 200 upward.
TEST(SimcarAir, DragFollowsEachVelocityComponentsSign) {
  AerodynamicResistance air;
  const std::pair<Vec3, Vec3> cases[] = {
      {{0, 0, 10}, {0, 0, -100}},  // straight ahead: 2 x 0.5 x 100
      {{10, 0, 0}, {-600, 0, 0}},  // sliding sideways: 2 x 3 x 100
      {{0, 0, -10}, {0, 0, 100}},  // reversing: the drag points forward
      {{0, -5, 0}, {0, 200, 0}},   // falling
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (auto [v, f] : cases) EXPECT_EQ(air.Drag(v), f) << v.x << ", " << v.y << ", " << v.z;
}

TEST_F(SimcarScene, DragAndLiftActEveryPhysicsStepWhateverTheFrameRate) {
  // The same car coasting for one second at 30 and at 144 frames a second loses the same speed.
  auto coast = [](double frameDt) {
    // Each run builds its own scene, so both rates start from the same state.
    test::PhysicsScene s;
    Object& o = s.object("Car", {0, 50, 0});
    o.addComponent<BoxCollider>().setSize({1.8f, 0.5f, 4});
    auto& rb = o.addComponent<RigidBody>();
    rb.setMass(1000);
    // With gravity off, vertical speed can come only from the air forces.
    rb.setUseGravity(false);
    rb.setAngularDrag(0);
    o.addComponent<AerodynamicResistance>();
    Object& w = s.engine.createObject("Wing");
    // The wing object has no body of its own; its force reaches the car through this parent.
    w.transform().setParent(&o.transform(), false);
    w.addComponent<Wing>().liftCoefficient = -1;
    rb.setVelocity({0, 0, 30});
    // The small margin stops rounding in the summed time from adding an extra frame. A force
    // applied per frame would act 4.8 times as often at 144 as at 30.
    for (double t = 0; t < 1.0 - 1e-9; t += frameDt) s.engine.runFrame(static_cast<float>(frameDt));
    return rb.velocity();
  };
  const Vec3 slow = coast(1.0 / 30), fast = coast(1.0 / 144);
  EXPECT_NEAR(slow.z, fast.z, 0.05f);
  EXPECT_NEAR(slow.y, fast.y, 0.05f);
  // About 900 N of drag on 1,000 kg for a second: near 0.9 m/s lost; the wing pulls down as hard.
  EXPECT_NEAR(30 - slow.z, 0.88f, 0.05f);
  // Both forces fade as the car slows, so the change stays under 0.9: 30 / (1 + 30 x 0.001) leaves
  // about 29.13 m/s.
  EXPECT_NEAR(slow.y, -0.88f, 0.05f);
}

TEST_F(SimcarScene, AWingWithoutLiftOrWithoutABodyDoesNothing) {
  Object& lone = scene.object("LoneWing", {0, 5, 0});
  auto& w = lone.addComponent<Wing>();
  // Not zero, so only the lack of a body can keep this wing idle.
  w.liftCoefficient = -5;
  SimCar car = makeCar({10, 50, 0}, false);
  car.body->setUseGravity(false);
  car.object->addComponent<Wing>();  // the default lift coefficient, 0
  car.body->setVelocity({0, 0, 20});
  step(10);
  EXPECT_EQ(w.body.get(), nullptr);
  EXPECT_NEAR(car.body->velocity().y, 0, 1e-5f);
}

TEST_F(SimcarScene, EngineAndSkidSounds) {
  SimCar car = makeCar({0, 50, 0});
  car.body->setUseGravity(false);
  // Keeps the drivetrain from overwriting the revs and throttle set by hand below.
  car.drivetrain->setEnabled(false);
  auto& sound = car.object->addComponent<SoundController>();
  sound.engine = AudioClip::named("engine_low");
  sound.skid = AudioClip::named("skid");
  step();
  ASSERT_NE(sound.engineSource.get(), nullptr);
  ASSERT_NE(sound.skidSource.get(), nullptr);
  EXPECT_EQ(sound.engineSource->gameObject().name(), "audio");
  EXPECT_EQ(sound.engineSource->transform().parent(), &car.transform());
  EXPECT_TRUE(sound.engineSource->loop);
  // The skid clip plays even with no slip; its volume alone makes it silent.
  EXPECT_TRUE(sound.skidSource->isPlaying());
  struct Case {
    float rpm, throttle, slipVelo, pitch, volume, skid;
  };
  // Pitch is 0.5 + 1.3 x rpm / 6400, so 3200 gives 1.15. Engine volume is 0.4 + 0.6 x throttle.
  // Skid volume is 0.2 x slip - 0.5 held between 0 and 1: silent up to 2.5, full from 7.5.
  const Case cases[] = {
      {800, 0, 0, 0.6625f, 0.4f, 0},    {6400, 1, 2.5f, 1.8f, 1, 0},    {3200, 0.5f, 5, 1.15f, 0.7f, 0.5f},
      {800, 0, 7.5f, 0.6625f, 0.4f, 1}, {800, 0, 20, 0.6625f, 0.4f, 1},
  };
  for (const Case& c : cases) {
    car.drivetrain->rpm = c.rpm;
    car.drivetrain->throttle = c.throttle;
    for (auto* w : car.wheels) w->slipVelo = c.slipVelo;
    sound.onFrame();
    EXPECT_NEAR(sound.engineSource->pitch, c.pitch, 1e-5f) << c.rpm;
    EXPECT_NEAR(sound.engineSource->volume, c.volume, 1e-5f) << c.throttle;
    EXPECT_NEAR(sound.skidSource->volume, c.skid, 1e-5f) << c.slipVelo;
  }
}
