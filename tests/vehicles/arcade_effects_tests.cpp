// What the arcade car shows and sounds: engine audio by revs, throttle and camera distance, skid
// trails, brake lamps, mudguards, suspension parts, and righting an overturned car.
#include "arcade_car_fixture.h"
#include "platform/render/mesh_renderer.h"
#include "vehicles/arcade/car_audio.h"
#include "vehicles/arcade/car_parts.h"
#include "vehicles/arcade/car_self_righting.h"

namespace Vehicles::Car {
// Sets the controller outputs that sounds, lamps and mudguards read, without having to drive the
// car into that state. Brake and steer default to 0, so a call with two values also clears what an
// earlier call left in them.
struct CarControllerProbe {
  static void set(CarController& c, float revs, float accel, float brake = 0, float steer = 0) {
    c.m_Revs = revs;
    c.m_AccelInput = accel;
    c.m_BrakeInput = brake;
    c.m_SteerAngle = steer;
  }
};
}  // namespace Vehicles::Car

using namespace platform;
using namespace arcade_test;
using Vehicles::Car::CarAudio;
using Vehicles::Car::CarControllerProbe;
using Vehicles::Car::EngineAudioOptions;

namespace {

// A car body with a controller whose outputs the test sets, and a main camera.
class CarSounds : public ArcadeScene {
 public:
  void SetUp() override {
    ArcadeScene::SetUp();
    Object& o = scene.object("Car", {0, 0, 0});
    controller = &o.addComponent<CarController>();
    audio = &o.addComponent<CarAudio>();
    audio->lowAccelClip = AudioClip::named("engine_low");
    audio->lowDecelClip = AudioClip::named("engine_low");
    audio->highAccelClip = AudioClip::named("engine_high");
    audio->highDecelClip = AudioClip::named("engine_high");
    // Ten units away is well inside the 500 at which sources are dropped, so the engine is heard
    // from the first step. No step runs here, which lets a test change the sound style or pitch
    // before any source is made.
    camera = &scene.object("Camera", {0, 0, 10});
    camera->setTag("MainCamera");
  }
  void outputs(float revs, float accel) {
    CarControllerProbe::set(*controller, revs, accel);
    step();
  }
  // Sources are added to and removed from the car's own object, so counting them there shows
  // whether the sound is running.
  size_t sources() const { return audio->gameObject().getComponents<AudioSource>().size(); }

  CarController* controller = nullptr;
  CarAudio* audio = nullptr;
  Object* camera = nullptr;
};

}  // namespace

TEST_F(CarSounds, FourChannelsCrossFadeByRevsAndThrottle) {
  // The low pitch runs from 1 at no revs to 6 at full revs, so 0.5 revs gives 1 + 5 * 0.5 = 3.5
  // and 0.2 revs gives 2. The high clips play at a quarter of that: 3.5 / 4 = 0.875.
  struct Case {
    float revs, accel;
    float lowAccel, lowDecel, highAccel, highDecel;
    float lowPitch, highPitch;
  };
  // Each volume is a fade by revs times a fade by throttle. Half way, a fade that eases as 1 - (1
  // - 0.5)^2 gives 0.75, so all four channels stand at 0.75 * 0.75 = 0.5625.
  const float q = 0.75f * 0.75f;
  const Case cases[] = {
      {0, 1, 1, 0, 0, 0, 1, 0.25f},            // full throttle at no revs: the low on-throttle clip alone
      {0.5f, 0.5f, q, q, q, q, 3.5f, 0.875f},  // half way everywhere: each fade eases to 0.75
      {1, 0, 0, 0, 0, 1, 6, 1.5f},             // full revs: pitch at its ceiling
      {0.2f, 0, 0, 1, 0, 0, 2, 0.5f},          // the high clips start above 0.2 revs
  };
  for (const Case& k : cases) {
    // The cases run on one component without a reset, so each also shows that nothing lingers from
    // the case before.
    outputs(k.revs, k.accel);
    SCOPED_TRACE(testing::Message() << "revs " << k.revs << " accel " << k.accel);
    ASSERT_TRUE(audio->startedSound());
    EXPECT_NEAR(audio->lowAccel()->volume, k.lowAccel, 1e-5f);
    EXPECT_NEAR(audio->lowDecel()->volume, k.lowDecel, 1e-5f);
    EXPECT_NEAR(audio->highAccel()->volume, k.highAccel, 1e-5f);
    EXPECT_NEAR(audio->highDecel()->volume, k.highDecel, 1e-5f);
    EXPECT_NEAR(audio->lowAccel()->pitch, k.lowPitch, 1e-5f);
    EXPECT_NEAR(audio->lowDecel()->pitch, k.lowPitch, 1e-5f);
    EXPECT_NEAR(audio->highAccel()->pitch, k.highPitch, 1e-5f);
    EXPECT_NEAR(audio->highDecel()->pitch, k.highPitch, 1e-5f);
    EXPECT_FLOAT_EQ(audio->lowAccel()->dopplerLevel, 1);
  }
}

TEST_F(CarSounds, PitchMultipliersAndDopplerApply) {
  audio->pitchMultiplier = 2;
  audio->useDoppler = false;
  outputs(0, 1);
  // At no revs the base pitch is 1, so the multiplier of 2 gives 2 on the low clips and 2 * 0.25 =
  // 0.5 on the high ones.
  EXPECT_FLOAT_EQ(audio->lowAccel()->pitch, 2);
  EXPECT_FLOAT_EQ(audio->highAccel()->pitch, 0.5f);
  for (AudioSource* s : {audio->lowAccel(), audio->lowDecel(), audio->highAccel(), audio->highDecel()})
    EXPECT_FLOAT_EQ(s->dopplerLevel, 0);
}

TEST_F(CarSounds, SimpleStyleUsesOneFullVolumeSource) {
  audio->engineSoundStyle = EngineAudioOptions::Simple;
  audio->dopplerLevel = 0.4f;
  // Full revs with the throttle closed would silence this channel in the four-channel style. Here
  // it must play at full volume all the same, because the simple style has nothing to fade
  // against.
  outputs(1, 0);
  EXPECT_EQ(sources(), 1u);
  ASSERT_NE(audio->highAccel(), nullptr);
  EXPECT_EQ(audio->lowAccel(), nullptr);
  EXPECT_FLOAT_EQ(audio->highAccel()->volume, 1);
  EXPECT_FLOAT_EQ(audio->highAccel()->pitch, 6 * 0.25f);
  EXPECT_FLOAT_EQ(audio->highAccel()->dopplerLevel, 0.4f);
  EXPECT_EQ(audio->highAccel()->clip, audio->highAccelClip);
}

TEST_F(CarSounds, SourcesExistOnlyWhileTheCameraIsNear) {
  // The car stands at the origin, so the camera's z is the distance: 499 and 501 fall either side
  // of the 500 limit.
  camera->transform().setPosition({0, 0, 499});
  step();
  ASSERT_EQ(sources(), 4u);
  for (AudioSource* s : audio->gameObject().getComponents<AudioSource>()) {
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->minDistance, 5);
    EXPECT_FLOAT_EQ(s->maxDistance, 500);
    // Each source begins at a random place in its clip, so only the range can be tested.
    EXPECT_GE(s->time(), 0);
    EXPECT_LE(s->time(), s->clip.length());
  }
  float firstTime = audio->lowAccel()->time();

  camera->transform().setPosition({0, 0, 501});
  step();
  EXPECT_EQ(sources(), 0u) << "removed beyond the roll-off distance";
  EXPECT_FALSE(audio->startedSound());
  // Further steps beyond the limit show that the sources stay away and are not made and dropped by
  // turns.
  step(5);
  EXPECT_EQ(sources(), 0u);

  camera->transform().setPosition({0, 0, 499});
  step();
  EXPECT_EQ(sources(), 4u) << "made again within it";
  EXPECT_NE(audio->lowAccel()->time(), firstTime) << "a fresh random place in the loop";
}

TEST_F(CarSounds, ExactlyAtTheLimitNothingChanges) {
  // Making sources needs a distance below 500 and removing them one above it. Starting from
  // silence, a camera at exactly 500 therefore leaves the car silent.
  camera->transform().setPosition({0, 0, 500});
  step(3);
  EXPECT_EQ(sources(), 0u);
}

TEST_F(CarSounds, NoCameraMeansNoSound) {
  // The camera object is still there, ten units away; only its tag is gone. The sound depends on
  // finding a main camera by tag and must stay off, without failing, when there is none.
  camera->setTag("Untagged");
  step(2);
  EXPECT_EQ(sources(), 0u);
}

namespace {

class WheelTrails : public ArcadeScene {
 public:
  void SetUp() override {
    ArcadeScene::SetUp();
    car = makeCar();
    // Gives the car half a second on its wheels before a test starts skids by hand.
    seconds(0.5f);
  }
  // Copies of the skid-trail template on show.
  int trails() {
    // The template carries a SkidTrail too and must be left out. Put-away trails are still live
    // objects, so only those active in the scene count.
    int n = 0;
    for (Object* o : scene.engine.liveObjects())
      if (o != car.trailTemplate && o->getComponent<Vehicles::Car::SkidTrail>() && o->activeInHierarchy()) ++n;
    return n;
  }
  // Removed trails are switched off and kept for the next skid.
  static bool shown(const Ref<Object>& trail) { return trail && trail->activeInHierarchy(); }
  ArcadeCar car;
};

}  // namespace

TEST_F(WheelTrails, OneTrailPerSkidDetachedAtItsEndAndRemovedLater) {
  WheelEffects& w = *car.effects[1];
  for (int frame = 0; frame < 3; ++frame) {
    // Called once a frame for as long as the skid lasts. The first call starts the trail and the
    // later ones must keep it.
    w.EmitTyreSmoke();
    ASSERT_TRUE(w.skidding());
    ASSERT_NE(w.skidTrail(), nullptr);
    EXPECT_EQ(w.skidTrail()->parent(), &car.wheel(1).transform()) << "attached from the first frame";
    EXPECT_LT((w.skidTrail()->localPosition() - Vec3(0, -0.35f, 0)).magnitude(), 1e-5f);
    step();
  }
  EXPECT_EQ(trails(), 1) << "one trail for the whole skid";
  Transform* trail = w.skidTrail();
  Ref<Object> trailObject(trail->gameObject());
  // Taken in world space while the trail still hangs on the wheel, since changing parents must not
  // move it.
  Vec3 where = trail->position();

  w.EndSkidTrail();
  EXPECT_FALSE(w.skidding());
  ASSERT_TRUE(WheelEffects::skidTrailsDetachedParent);
  EXPECT_EQ(trail->parent(), WheelEffects::skidTrailsDetachedParent.get());
  EXPECT_EQ(WheelEffects::skidTrailsDetachedParent->gameObject().name(), "Skid Trails - Detached");
  EXPECT_LT((trail->position() - where).magnitude(), 1e-5f) << "the mark stays on the road";

  // 9.8 seconds and then 0.4 more bracket the 10 second limit, with room for a few steps of error
  // either way.
  seconds(9.8f);
  EXPECT_TRUE(shown(trailObject)) << "persist time 30 s: the wheel's 10 s come first";
  seconds(0.4f);
  EXPECT_FALSE(shown(trailObject));
  EXPECT_EQ(trails(), 0);

  // The next skid lays its mark with the trail that was put away, as good as new.
  w.EmitTyreSmoke();
  step();
  // The same transform as before: the trail was switched on again, not copied anew, and it must
  // come back to the wheel at the contact point.
  ASSERT_EQ(w.skidTrail(), trail);
  EXPECT_TRUE(shown(trailObject));
  EXPECT_EQ(trail->parent(), &car.wheel(1).transform());
  EXPECT_LT((trail->localPosition() - Vec3(0, -0.35f, 0)).magnitude(), 1e-5f);
  w.EndSkidTrail();
  seconds(9.8f);
  EXPECT_TRUE(shown(trailObject)) << "its removal is counted afresh";
  seconds(0.4f);
  EXPECT_FALSE(shown(trailObject));
}

TEST_F(WheelTrails, AShortPersistTimeRemovesTheTrailFirst) {
  // Set on the template before the first skid, because the trail copied from it takes its persist
  // time from there. The shorter of the two times wins: 2 against the wheel's 10 here, where the
  // test above has 30 against 10.
  car.trailTemplate->getComponent<Vehicles::Car::SkidTrail>()->m_PersistTime = 2;
  WheelEffects& w = *car.effects[0];
  w.EmitTyreSmoke();
  step(3);
  Ref<Object> trailObject(w.skidTrail()->gameObject());
  w.EndSkidTrail();
  seconds(1.8f);
  EXPECT_TRUE(shown(trailObject));
  seconds(0.4f);
  EXPECT_FALSE(shown(trailObject));
}

TEST_F(WheelTrails, EachSkidMakesItsOwnTrail) {
  WheelEffects& w = *car.effects[2];
  w.EmitTyreSmoke();
  Transform* first = w.skidTrail();
  step();
  w.EndSkidTrail();
  w.EndSkidTrail();  // a second end is nothing
  // The first trail was let go only a moment ago and is still on show, so it is not free for reuse
  // and the second skid has to make another copy.
  w.EmitTyreSmoke();
  EXPECT_NE(w.skidTrail(), first);
  EXPECT_EQ(trails(), 2);
}

// Put-away trails of several cars share one pool: a skid takes one copied from its own template,
// and one destroyed while put away is passed over without losing track of the others.
TEST_F(WheelTrails, ASkidTakesAPutAwayTrailOfItsOwnTemplate) {
  ArcadeCar other = makeCar({20, 0.3f, 0});
  seconds(0.5f);
  WheelEffects& mine = *car.effects[0];
  WheelEffects& theirs = *other.effects[0];
  // Lays one trail, ends the skid and waits 10.4 seconds, past the wheel's 10, so that the trail
  // is back in the pool on return. The reference handed back lets the test recognise it later.
  auto layAndPutAway = [this](WheelEffects& w) {
    w.EmitTyreSmoke();
    step();
    Ref<Object> trail(w.skidTrail()->gameObject());
    w.EndSkidTrail();
    seconds(10.4f);
    EXPECT_FALSE(shown(trail));
    return trail;
  };
  // The order matters: their trail is put away first and so stands ahead of this car's in the
  // pool. A skid that simply took the first entry would get the wrong one.
  Ref<Object> theirTrail = layAndPutAway(theirs);
  Ref<Object> myTrail = layAndPutAway(mine);

  mine.EmitTyreSmoke();  // the other car's trail comes first in the pool
  step();
  EXPECT_EQ(&mine.skidTrail()->gameObject(), myTrail.get());
  mine.EndSkidTrail();
  seconds(10.4f);
  // Taking their trail out and putting it back moves it behind this car's, which sets up the last
  // part.
  theirs.EmitTyreSmoke();
  step();
  EXPECT_EQ(&theirs.skidTrail()->gameObject(), theirTrail.get());
  theirs.EndSkidTrail();
  seconds(10.4f);

  // Now this car's trail comes first; it goes for good, and the next skid copies the template.
  scene.engine.destroy(*myTrail);
  step();
  // The reference is empty, so the pool now begins with an entry whose object is gone.
  ASSERT_FALSE(myTrail);
  mine.EmitTyreSmoke();
  step();
  ASSERT_NE(mine.skidTrail(), nullptr);
  EXPECT_TRUE(mine.skidTrail()->gameObject().activeInHierarchy());
  EXPECT_EQ(mine.skidTrail()->parent(), &car.wheel(0).transform());
  theirs.EmitTyreSmoke();
  step();
  // Their trail lies behind the dead entry and must still be found. Two trails are then on show:
  // this car's new copy and their old one.
  EXPECT_EQ(&theirs.skidTrail()->gameObject(), theirTrail.get());
  EXPECT_EQ(trails(), 2);
}

TEST_F(WheelTrails, SmokeRisesFromTheContactPoint) {
  WheelEffects& w = *car.effects[3];
  int before = car.smoke->particleCount();
  w.EmitTyreSmoke();
  // Each call emits one particle straight away, with no step needed.
  EXPECT_EQ(car.smoke->particleCount(), before + 1);
  // The contact point is 0.35 below the wheel's centre along the wheel's own up. The particle
  // system itself is moved there before it emits.
  Vec3 contact = car.wheel(3).transform().position() - car.wheel(3).transform().up() * 0.35f;
  EXPECT_LT((car.smoke->transform().position() - contact).magnitude(), 1e-4f);
  EXPECT_FALSE(car.smoke->isPlaying()) << "stopped at start: smoke comes only from skids";
}

TEST_F(ArcadeScene, CarWithoutSmokeWarnsOncePerWheel) {
  ArcadeCar car = makeCar({0, 0.3f, 0}, 0, false);
  // The second step shows that the warnings are not repeated: four wheels, four warnings.
  step(2);
  EXPECT_EQ(Log::count(LogChannel::Warning, " no particle system found on car to generate smoke particles"), 4u);
  car.effects[0]->EmitTyreSmoke();  // still lays its trail, without smoke
  EXPECT_TRUE(car.effects[0]->skidding());
}

TEST_F(ArcadeScene, LampsMudguardsAndSuspensionFollowTheCar) {
  ArcadeCar car = makeCar();
  Object& lamp = child(*car.parts.body, "BrakeLamp");
  auto& renderer = lamp.addComponent<MeshRenderer>();
  lamp.addComponent<Vehicles::Car::BrakeLight>().car = car.controller;
  Object& guard = child(*car.parts.body, "Mudguard");
  guard.transform().setLocalRotation(Quat::euler(10, 0, 0));
  guard.addComponent<Vehicles::Car::Mudguard>().carController = car.controller;
  Object& arm = child(*car.parts.body, "Arm");
  arm.transform().setLocalPosition({1, 2, 3});
  arm.addComponent<Vehicles::Car::Suspension>().wheel = car.meshes[0];
  Vec3 meshStart = car.meshes[0]->transform().localPosition();
  // The parts take their rest pose when they start, so this step has to come after the guard's
  // tilt and the arm's position are set and before anything moves.
  step();

  CarControllerProbe::set(*car.controller, 0, 0, 0.5f, 20);
  car.meshes[0]->transform().setLocalPosition(meshStart + Vec3(0, 0.1f, 0));
  // The parts are updated directly. A whole step would also run the controller and the wheels,
  // which could overwrite the values just set.
  lamp.getComponent<Vehicles::Car::BrakeLight>()->onFrame();
  guard.getComponent<Vehicles::Car::Mudguard>()->onFrame();
  arm.getComponent<Vehicles::Car::Suspension>()->onFrame();
  EXPECT_TRUE(renderer.enabled());
  // Steering is applied on top of the rest rotation, so the guard turns 20 degrees about its own
  // tilted up axis and keeps its 10 degree tilt.
  EXPECT_LT(angle(guard.transform().localRotation(), Quat::euler(10, 0, 0) * Quat::angleAxis(20, Vec3::up())), 0.01f);
  // The arm follows how far the wheel mesh has moved, not where it is: 0.1 up takes its height
  // from 2 to 2.1.
  EXPECT_LT((arm.transform().localPosition() - Vec3(1, 2.1f, 3)).magnitude(), 1e-5f);

  CarControllerProbe::set(*car.controller, 0, 0, 0, 0);
  lamp.getComponent<Vehicles::Car::BrakeLight>()->onFrame();
  EXPECT_FALSE(renderer.enabled());
}

TEST_F(ArcadeScene, CarOnItsRoofIsRightedThreeSecondsLaterKeepingItsHeading) {
  ArcadeCar car = makeCar({0, 0.75f, 0});
  // The roll is applied first and the yaw second, so the car lies upside down with its heading
  // still at 30 degrees.
  car.transform().setRotation(Quat::euler(0, 30, 0) * Quat::euler(0, 0, 180));
  car.parts.body->addComponent<Vehicles::Car::CarSelfRighting>();
  seconds(1);
  ASSERT_LT(car.transform().up().y, -0.9f) << "on its roof";
  ASSERT_LT(car.body().velocity().magnitude(), 0.1f) << "at rest";
  double restedSince = 0;  // the car never moved faster than the threshold
  Vec3 before = car.transform().position();
  // Steps until the car comes upright, keeping the position from just before the last step so that
  // the lift is measured over that step alone. The 10 second bound ends the loop if it is never
  // righted.
  while (car.transform().up().y < 0 && scene.engine.time().time < 10) {
    before = car.transform().position();
    step();
  }
  double rightedAt = scene.engine.time().time;
  EXPECT_NEAR(rightedAt - restedSince, 3, 0.05);
  Vec3 after = car.transform().position();
  EXPECT_NEAR(after.y - before.y, 1, 0.02f) << "lifted 1 m";
  EXPECT_NEAR(after.x, before.x, 1e-3f);
  EXPECT_GT(car.transform().up().y, 0.999f) << "upright";
  Vec3 f = car.transform().forward();
  EXPECT_NEAR(std::atan2(f.x, f.z) * 57.29578f, 30, 0.1f) << "heading kept";
  seconds(2);
  EXPECT_GT(car.transform().up().y, 0.99f) << "lands on its wheels";
}
