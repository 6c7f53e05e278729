// The shipped bike (assets/prefabs/bike.json) ridden headless on the flat test ground, frame by
// frame at 60 frames a second: through the gears, round a circle, into a wheelie, into a wall
// and back in the saddle, and ten minutes of mixed riding.
#include <cmath>
#include <map>
#include <set>

#include "bike_test_scene.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/physics/colliders.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/particle_emitter.h"
#include "support/shipped_scenes.h"
#include "vehicles/bike/bike_animation.h"
#include "vehicles/bike/bike_control.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;

namespace {

// What the joints and contacts give at 50 steps a second against the wall at about 60 (measured
// 0.13..0.15 m, 0.04..0.07 m and 0.001..0.007 m): in the blow the joints give a little for a few
// steps; while he tumbles a fast part dips a few centimetres into the road for a step; lying, the
// parts rest on it.
constexpr float kImpactStretch = 0.2f;
constexpr float kTumbleTime = 2;
constexpr float kTumbleSink = 0.1f;
constexpr float kLyingSink = 0.03f;

class BikeRidden : public test::ShippedScenes {
 public:
  void SetUp() override {
    ShippedScenes::SetUp();
    bike_test::loadTestScene(*t, "bike_flat.json");
    bike = t->engine.findObjectOfType<BikeControl>();
    rider = t->engine.findObjectOfType<BikeAnimation>();
    ASSERT_TRUE(bike && rider);
    body = bike->getComponent<RigidBody>();
    for (Joint* j : riderRoot().gameObject().getComponentsInChildren<Joint>(true)) restPose[j] = j->transform().localPosition();
    ASSERT_EQ(restPose.size(), 10u);
    bike->controlMode = ControlMode::touch;  // the test holds the controls
  }
  float heading() const { return bike->transform().eulerAngles().y; }
  float roll() const { return bike_math::wrap(bike->transform().eulerAngles().z); }
  Transform& riderRoot() const { return rider->transform(); }
  // Each joint holds its part where it sat on its parent in the riding pose: how far the worst
  // one has pulled apart.
  float worstJointGap() const {
    float worst = 0;
    for (auto& [j, local] : restPose) worst = std::max(worst, (j->transform().localPosition() - local).magnitude());
    return worst;
  }
  // The lowest point of the rider's shapes (the colliders' bounds are looser than the shapes).
  float lowestPart() const {
    float y = 1e9f;
    for (Collider* c : riderRoot().gameObject().getComponentsInChildren<Collider>()) {
      Transform& t = c->transform();
      if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        Vec3 axis;
        axis[cap->direction()] = cap->height() / 2 - cap->radius();
        float ends = std::min(t.transformPoint(cap->center() + axis).y, t.transformPoint(cap->center() - axis).y);
        y = std::min(y, ends - cap->radius());
      } else if (auto* ball = dynamic_cast<SphereCollider*>(c)) {
        y = std::min(y, t.transformPoint(ball->center()).y - ball->radius());
      } else if (auto* box = dynamic_cast<BoxCollider*>(c)) {
        for (int corner = 0; corner < 8; ++corner) {
          Vec3 h = box->size() * 0.5f;
          Vec3 p{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z};
          y = std::min(y, t.transformPoint(box->center() + p).y);
        }
      }
    }
    return y;
  }

  BikeControl* bike = nullptr;
  BikeAnimation* rider = nullptr;
  RigidBody* body = nullptr;
  std::map<Joint*, Vec3> restPose;
};

}  // namespace

TEST_F(BikeRidden, TheAutomaticClimbsThroughAllFiveGearsToAbove150) {
  bike->accelFwd = 1;
  std::set<int> gears;
  std::map<int, float> reached;  // gear -> speed at which the automatic took it
  float seconds = 0, at100 = 0;
  while (bike->speed <= 150 && seconds < 60) {
    t->step();
    seconds += static_cast<float>(t->dt);
    if (gears.insert(bike->currentGear).second) reached[bike->currentGear] = bike->speed;
    if (at100 == 0 && bike->speed > 100) at100 = seconds;
  }
  EXPECT_GT(bike->speed, 150) << "after " << seconds << " s";
  gears.erase(0);  // where the automatic waits before the first throttle
  EXPECT_EQ(gears, (std::set<int>{1, 2, 3, 4, 5}));
  // The rear tyre grips from second gear on, so the revs, and with them the shifts, follow the
  // road speed: a spinning tyre would run the automatic up to fifth by speed 30.
  EXPECT_GT(reached[3], 45);
  EXPECT_GT(reached[4], 65);
  EXPECT_GT(reached[5], 100);
  EXPECT_LT(seconds, 15) << "lively";
  EXPECT_LT(std::fabs(roll()), 1);
  EXPECT_FALSE(bike->crash);
  RecordProperty("seconds_to_150", std::to_string(seconds));
  std::printf("bike: 0-100 in %.1f s, 0-150 in %.1f s (gear %d); up-shifts at speed", at100, seconds, bike->currentGear);
  for (int g = 2; g <= 5; ++g) std::printf(" %d:%.0f", g, reached[g]);
  std::printf("\n");
}

TEST_F(BikeRidden, FullSteeringAtSpeed60TurnsACircleWithoutFalling) {
  bike->accelFwd = 1;
  while (bike->speed < 60) t->step();
  bike->steerAmount = 1;
  float turned = 0, last = heading(), lowest = 1e9f, highest = 0, worstRoll = 0;
  Vec3 start = bike->transform().position();
  float furthest = 0;
  for (int i = 0; i < 60 * 60 && turned < 360; ++i) {
    bike->accelFwd = bike->speed < 60 ? 1.0f : 0.0f;  // hold about 60
    t->step();
    turned += bike_math::wrap(heading() - last);
    last = heading();
    if (turned > 30) {
      lowest = std::min(lowest, bike->speed);
      highest = std::max(highest, bike->speed);
    }
    worstRoll = std::max(worstRoll, std::fabs(roll()));
    furthest = std::max(furthest, (bike->transform().position() - start).magnitude());
  }
  EXPECT_GE(turned, 360) << "a full circle";
  EXPECT_FALSE(bike->crash);
  EXPECT_LT(worstRoll, 1) << "the body stays upright; only the visible body leans";
  EXPECT_GT(std::fabs(bike->bodyLean()), 10) << "leaning into the bend";
  std::printf("bike: circle of about %.1f m across at speed %.0f..%.0f, lean %.1f deg\n", furthest, lowest, highest,
              bike->bodyLean());
}

TEST_F(BikeRidden, ABoostInGear2Above50LiftsAWheelieWithExhaustFlames) {
  bike->bikeSetting.automaticGear = false;
  bike->NeutralGear = false;
  bike->currentGear = 2;
  bike->accelFwd = 1;
  for (int i = 0; i < 60 * 30 && bike->speed <= 55; ++i) t->step();
  ASSERT_GT(bike->speed, 50);
  bike->shift = true;
  float most = 0;
  for (int i = 0; i < 60; ++i) {
    t->step();
    most = std::max(most, bike->wheelie());
  }
  EXPECT_TRUE(bike->boosting());
  EXPECT_GT(most, 10) << "the front comes up";
  EXPECT_GT(bike->bikeParticles.shiftParticle1->emissionRate(), 40);
  float pitch = bike_math::wrap(bike->bikeSetting.MainBody->localEulerAngles().x);
  EXPECT_LT(pitch, -10) << "the visible body pitches up";
  std::printf("bike: wheelie %.1f deg at speed %.0f, exhaust rate %.0f\n", most, bike->speed,
              bike->bikeParticles.shiftParticle1->emissionRate());
}

// Crashes into the wall at about the given speed.
class BikeCrash : public BikeRidden, public ::testing::WithParamInterface<float> {};

TEST_P(BikeCrash, IntoAWallThrowsTheRiderWhoIsBackInTheSaddle5sLater) {
  // The wall stands across its own lane 150 m ahead of x = 200: ride up to it.
  const float approach = GetParam();
  body->movePosition({200, 0.36f, 0});
  t->step(30);
  int frames = 0;
  float thrownAt = 0;
  while (!bike->crash && frames < 60 * 30) {
    bike->accelFwd = bike->speed < approach ? 1.0f : 0.0f;
    thrownAt = bike->speed;
    t->step();
    ++frames;
  }
  ASSERT_TRUE(bike->crash) << "speed " << bike->speed << " at z " << bike->transform().position().z;
  EXPECT_GT(thrownAt, 50);
  EXPECT_GT(bike->transform().position().z, 145) << "at the wall";
  EXPECT_EQ(riderRoot().parent(), nullptr) << "thrown off";
  EXPECT_FALSE(riderRoot().gameObject().getComponent<Animator>()->enabled());
  float tumbling = 1e9f, lowest = 1e9f, widest = 0, settled = 0, lastImpact = 0, time = 0;
  for (; time < 30; time += static_cast<float>(t->dt)) {
    if (rider->restLeft() > 4.98f) lastImpact = time;
    float& low = time < kTumbleTime ? tumbling : lowest;
    low = std::min(low, lowestPart());
    settled = worstJointGap();
    widest = std::max(widest, settled);
    t->step();
    if (!bike->crash) break;
  }
  EXPECT_FALSE(bike->crash);
  EXPECT_NEAR(time - lastImpact, 5, 0.05f) << "back 5 s after the last impact";
  EXPECT_EQ(riderRoot().parent(), bike->bikeSetting.MainBody.get());
  EXPECT_GT(tumbling, -kTumbleSink) << "a limb may dip into the ground for a step while he tumbles";
  EXPECT_GT(lowest, -kLyingSink) << "lying, no part sinks far into the ground";
  EXPECT_LT(lowest, kLyingSink) << "he lies on the road, not frozen where he was thrown";
  EXPECT_LT(widest, kImpactStretch) << "the joints give a little in the blow and no more";
  EXPECT_LT(settled, 0.03f) << "lying, the parts are joined again";
  t->step(60);
  EXPECT_LT(std::fabs(roll()), 1) << "upright again";
  EXPECT_NEAR(bike_math::wrap(heading() - rider->transform().eulerAngles().y), 0, 1);
  std::printf(
      "bike: thrown at speed %.0f after %d frames, lay %.1f s, lowest part %.3f m tumbling and %.3f m lying, "
      "widest joint gap %.3f m, %.4f m lying\n",
      thrownAt, frames, time, tumbling, lowest, widest, settled);
}

INSTANTIATE_TEST_SUITE_P(Speeds, BikeCrash, ::testing::Values(56.0f, 60.0f, 64.0f));

TEST_F(BikeRidden, TenMinutesOfMixedRidingStayFinite) {
  struct Phase {
    float seconds, fwd, back, steer;
    bool brake, shift;
  };
  const Phase phases[] = {{8, 1, 0, 0, false, false},      {4, 1, 0, 1, false, true},  {3, 0, -1, 0, false, false},
                          {5, 0, -1, -0.6f, false, false}, {4, 1, 0, -1, true, false}, {6, 1, 0, 0.3f, false, true},
                          {2, 0, 0, 0, false, false},      {3, 0, -1, 0, true, false}};
  int frames = 0;
  bool finite = true;
  while (frames < 60 * 600) {
    for (const Phase& p : phases) {
      bike->accelFwd = p.fwd;
      bike->accelBack = p.back;
      bike->steerAmount = p.steer;
      bike->brake = p.brake;
      bike->shift = p.shift;
      for (int i = 0; i < static_cast<int>(p.seconds * 60); ++i, ++frames) {
        t->step();
        finite = finite && bike->transform().position().isFinite() && std::isfinite(bike->speed) &&
                 std::isfinite(bike->motorRPM) && riderRoot().position().isFinite();
      }
    }
  }
  EXPECT_TRUE(finite);
  EXPECT_GE(Time::timeSinceLevelLoad(), 599);
  EXPECT_LT(std::fabs(bike->transform().position().y), 50);
}
