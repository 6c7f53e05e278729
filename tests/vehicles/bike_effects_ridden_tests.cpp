// The bike's effects on the flat test ground, ridden: the brake light, the engine-sound mix (at
// rest, under throttle and after a shift), dust
// and tyre sounds on street, grass and sand, the chase camera pulled in by a wall behind the bike
// and the rider's speed parameter while reversing.
#include "bike_test_scene.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/light.h"
#include "platform/render/particle_emitter.h"
#include "support/shipped_scenes.h"
#include "vehicles/bike/bike_animation.h"
#include "vehicles/bike/bike_camera.h"
#include "vehicles/bike/bike_control.h"

using namespace platform;

namespace {

class BikeEffects : public test::ShippedScenes {
 public:
  void SetUp() override {
    ShippedScenes::SetUp();
    bike_test::loadTestScene(*t, "bike_flat.json");
    bike = t->engine.findObjectOfType<BikeControl>();
    ASSERT_TRUE(bike);
    body = bike->getComponent<RigidBody>();
    bike->controlMode = ControlMode::touch;
  }
  void ride(float kph, int frames) {
    for (int i = 0; i < frames; ++i) {
      bike->accelFwd = bike->speed < kph ? 1.0f : 0.0f;
      t->step();
    }
  }
  // The dust copy made for the rear wheel once it first touched the ground.
  Object* rearDust() const {
    for (Transform* c : bike->transform().children())
      if (c->gameObject().name() == "WheelParticle") last = &c->gameObject();
    return last;
  }
  BikeControl* bike = nullptr;
  RigidBody* body = nullptr;
  mutable Object* last = nullptr;
};

}  // namespace

TEST_F(BikeEffects, TheBrakeLightGoesTowards8AtRestAndOutUnderWay) {
  Light* light = bike->bikeLights.brakeLights.at(0).get();
  ASSERT_TRUE(light);
  t->step(60);
  EXPECT_NEAR(light->intensity, 8, 0.1f) << "standing";
  ride(40, 300);
  EXPECT_LT(light->intensity, 0.1f) << "riding";
}

TEST_F(BikeEffects, EngineMixAtRestAndUnderThrottle) {
  AudioSource* idle = bike->bikeSounds.IdleEngine.get();
  AudioSource* low = bike->bikeSounds.LowEngine.get();
  AudioSource* high = bike->bikeSounds.HighEngine.get();
  ASSERT_TRUE(idle && low && high);
  t->step(60);
  EXPECT_NEAR(idle->volume, 1, 0.01f);
  EXPECT_NEAR(low->volume, 0.5f, 0.01f);
  EXPECT_NEAR(high->volume, 0, 0.01f);
  bike->bikeSetting.automaticGear = false;  // one gear held: no shifts while the throttle is open
  bike->NeutralGear = false;
  bike->currentGear = 2;
  ride(200, 120);
  EXPECT_GT(high->volume, 0.9f) << "the high engine under throttle";
  EXPECT_LT(low->volume, 0.1f);
  EXPECT_GT(high->pitch, 1);
  EXPECT_FLOAT_EQ(high->pitch, low->pitch);
  bike->ShiftUp();  // after a shift the low engine comes back for a moment
  t->step(3);
  EXPECT_GT(low->volume, 0.3f);
  EXPECT_LT(high->volume, 0.7f);
}

TEST_F(BikeEffects, DustAndTyreSoundsFollowTheSurface) {
  struct Case {
    const char* surface;
    float x;
    bool dustRolling;
    Color colour;
  };
  const Case cases[] = {{"street", 0, false, {0.55f, 0.55f, 0.55f, 0.8f}},
                        {"grass", -60, true, {0.35f, 0.5f, 0.2f, 0.8f}},
                        {"sand", 60, true, {0.8f, 0.7f, 0.45f, 0.8f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    body->movePosition({c.x, 0.36f, -10});
    body->setVelocity({});
    bike->brake = false;
    t->step(10);
    ride(30, 120);
    Object* dust = rearDust();
    ASSERT_TRUE(dust);
    auto* e = dust->getComponent<ParticleEmitter>();
    auto* a = dust->getComponent<AudioSource>();
    EXPECT_EQ(e->emissionEnabled(), c.dustRolling) << "rolling at " << bike->speed;
    EXPECT_NEAR(e->startColor.g, c.colour.g, 1e-3f);
    if (c.dustRolling) {
      EXPECT_EQ(a->clip.name(), "rumble");
      EXPECT_TRUE(a->isPlaying());
    }
    bike->brake = true;  // skidding: dust and the skid on every surface
    t->step(3);
    EXPECT_TRUE(e->emissionEnabled());
    EXPECT_EQ(a->clip.name(), "skid");
    bike->brake = false;
  }
}

TEST_F(BikeEffects, AWallBehindTheBikePullsTheChaseCameraIn) {
  BikeCamera* camera = t->engine.findObjectOfType<BikeCamera>();
  ASSERT_TRUE(camera);
  t->step(60);
  const Vec3 pivot = bike->transform().position() + Vec3{0, camera->height, 0};
  EXPECT_NEAR((camera->transform().position() - pivot).magnitude(), camera->distance, 0.1f) << "in the open";
  // Backed up to the wall (its front face at z = 149.5), facing away from it.
  body->movePosition({200, 0.36f, 151.5f});
  t->step(60);
  const Vec3 p = bike->transform().position() + Vec3{0, camera->height, 0};
  const float d = (camera->transform().position() - p).magnitude();
  EXPECT_LT(d, camera->distance - 2);
  EXPECT_GT(camera->transform().position().z, 150.4f) << "on the bike's side of the wall";
}

TEST_F(BikeEffects, TheRidersSpeedIsNegativeWhileReversing) {
  BikeAnimation* rider = t->engine.findObjectOfType<BikeAnimation>();
  Animator* anim = rider ? rider->getComponent<Animator>() : nullptr;
  ASSERT_TRUE(anim);
  t->step(30);
  bike->accelBack = -1;
  t->step(240);
  EXPECT_EQ(bike->currentGear, 0) << "the automatic went into reverse";
  EXPECT_GT(bike->speed, 3);
  EXPECT_NEAR(anim->getFloat("speed"), -bike->speed, 0.5f);
}
