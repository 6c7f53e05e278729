/*
 * Builds a complete motorbike from components and gives tests the means to run it and look inside.
 * BikeScene sets up the engine, the ground and the labels before each test; makeBike then
 * assembles an inactive bike, wires the parts into its BikeControl, applies the test's tuning and
 * switches the bike on last. The returned TestBike only points at parts that the scene keeps, so
 * it must not outlive the test. From there a test sets controls, advances time with step or
 * seconds and reads results from the parts or, for inner values, through BikeControlProbe.
 */
#pragma once
// A motorbike built in code on flat ground: body, visible wheels on axles, handlebar, the six
// sounds, a brake light, two exhaust emitters, a dust template and the pickup labels.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/render/light.h"
#include "platform/render/particle_emitter.h"
#include "platform/ui/widgets.h"
#include "support/physics_scene.h"
#include "vehicles/bike/bike_control.h"

// Hands out references, so a test can set an inner value as well as read it, as in P::wheelie(c) =
// 10.
struct BikeControlProbe {
  static float& accel(BikeControl& b) { return b.accel; }
  static float& wheelie(BikeControl& b) { return b.Wheelie; }
  static float& slip(BikeControl& b) { return b.slip; }
  static float& shiftTime(BikeControl& b) { return b.shiftTime; }
  static float& shiftDelay(BikeControl& b) { return b.shiftDelay; }
  static float& wantedRPM(BikeControl& b) { return b.wantedRPM; }
  static bool& armed(BikeControl& b) { return b.shifmotor; }
};

namespace bike_test {

// Index 0 is the front and 1 the back in wheel, axle and collider.
struct TestBike {
  platform::Object* root = nullptr;
  BikeControl* control = nullptr;
  platform::RigidBody* body = nullptr;
  platform::Transform* mainBody = nullptr;
  platform::Transform* steer = nullptr;
  platform::Transform* wheel[2] = {};
  platform::Transform* axle[2] = {};
  platform::AudioSource* idle = nullptr;
  platform::AudioSource* low = nullptr;
  platform::AudioSource* high = nullptr;
  platform::AudioSource* crash = nullptr;
  platform::AudioSource* nitro = nullptr;
  platform::AudioSource* gear = nullptr;
  platform::ParticleEmitter* exhaust[2] = {};
  platform::Light* brakeLight = nullptr;
  platform::Object* dust = nullptr;

  // makeBike adds no WheelCollider itself, so this takes the one in the controller's wheel record;
  // ask for it after makeBike has returned.
  platform::WheelCollider& collider(int i) const { return *control->wheelAt(i).collider.get(); }
};

constexpr float kBikeMass = 300;

class BikeScene : public ::testing::Test {
 public:
  void SetUp() override {
    platform::Log::setEcho(false);
    platform::Log::clear();
    // The run options are global to the process, so they are reset here and again in TearDown to
    // keep one test from changing the next.
    platform::setCurrentRunOptions(platform::RunOptions{});
    input = &scene.engine.addSystem(std::make_unique<platform::InputSystem>());
    scene.ground(1000).setTag("street");
    countText = &scene.object("Count", {}).addComponent<platform::Text>();
    winText = &scene.object("Win", {}).addComponent<platform::Text>();
  }
  void TearDown() override { platform::setCurrentRunOptions(platform::RunOptions{}); }

  platform::Object& child(platform::Object& parent, const std::string& name, platform::Vec3 local = {}) {
    platform::Object& o = scene.engine.createObject(name);
    o.transform().setParent(&parent.transform(), false);
    o.transform().setLocalPosition(local);
    return o;
  }
  platform::AudioSource& sound(platform::Object& o, const char* clip, bool loop) {
    auto& s = o.addComponent<platform::AudioSource>();
    s.clip = platform::AudioClip::named(clip);
    s.loop = loop;
    return s;
  }

  // A 300 kg bike, wheels of radius 0.3 m 1.4 m apart, standing on the ground at `position`.
  // `configure` tunes the controller before it initialises.
  template <class F>
  TestBike makeBike(platform::Vec3 position, F configure, float heading = 0) {
    using namespace platform;
    TestBike b;
    Object& o = scene.object("Bike", position);
    // Kept off while it is built: the controller added further down must find its wheels, sounds,
    // lights and settings in place when it starts, which happens at the last setActive.
    o.setActive(false);
    o.transform().setRotation(Quat::euler(0, heading, 0));
    b.root = &o;
    auto& box = o.addComponent<BoxCollider>();
    box.setSize({0.3f, 0.5f, 1.6f});
    box.setCenter({0, 0.35f, 0});
    b.body = &o.addComponent<RigidBody>();
    b.body->setMass(kBikeMass);
    Object& body = child(o, "MainBody");
    b.mainBody = &body.transform();
    b.steer = &child(body, "Handlebar", {0, 0.7f, 0.6f}).transform();
    const float z[2] = {0.7f, -0.7f};
    const char* names[2] = {"Front", "Back"};
    for (int i = 0; i < 2; ++i) {
      Object& axle = child(o, std::string("Axle") + names[i], {0, 0, z[i]});
      Object& wheel = child(axle, std::string("Wheel") + names[i]);
      wheel.addComponent<SphereCollider>().setRadius(0.3f);
      b.axle[i] = &axle.transform();
      b.wheel[i] = &wheel.transform();
    }
    Object& audio = child(o, "Audio");
    b.idle = &sound(audio, "rumble", true);
    b.low = &sound(audio, "engine_low", true);
    b.high = &sound(audio, "engine_high", true);
    b.crash = &sound(audio, "crash", false);
    b.nitro = &sound(audio, "nitro", true);
    b.gear = &sound(audio, "click", false);
    for (int i = 0; i < 2; ++i) {
      b.exhaust[i] = &child(o, "Exhaust" + std::to_string(i), {0.15f, 0.3f, -0.8f}).addComponent<ParticleEmitter>();
      b.exhaust[i]->rate = 0;
    }
    b.brakeLight = &child(o, "BrakeLight", {0, 0.6f, -0.8f}).addComponent<Light>();
    b.brakeLight->kind = LightKind::Point;
    b.brakeLight->intensity = 0;
    b.dust = &scene.object("Dust", {});
    b.dust->addComponent<ParticleEmitter>();
    // The controller gets this object through bikeParticles as a template for the wheels' dust, so
    // it stays off itself.
    b.dust->setActive(false);

    b.control = &o.addComponent<BikeControl>();
    BikeControl& c = *b.control;
    c.countText = countText;
    c.winText = winText;
    c.activeControl = true;
    c.controlMode = ControlMode::touch;
    // The order matters: visible wheels first, then axles, front before back in each pair.
    c.bikeWheels.wheels = {b.wheel[0], b.wheel[1], b.axle[0], b.axle[1]};
    c.bikeLights.brakeLights = {b.brakeLight};
    c.bikeSounds = {b.idle, b.low, b.high, b.crash, b.nitro, b.gear};
    c.bikeParticles = {b.dust, b.exhaust[0], b.exhaust[1]};
    c.bikeSetting.MainBody = b.mainBody;
    c.bikeSetting.bikeSteer = b.steer;
    HitGround street;
    street.tag = "street";
    street.brakeSound = AudioClip::named("skid");
    street.groundSound = AudioClip::named("engine_low");
    HitGround sand;
    sand.tag = "sand";
    sand.grounded = true;
    sand.brakeSound = AudioClip::named("skid");
    sand.groundSound = AudioClip::named("engine_low");
    sand.brakeColor = Color(0.8f, 0.7f, 0.4f, 1);
    c.bikeSetting.hitGround = {street, sand};
    // Runs after the defaults above are in place, so a test's tuning wins over them.
    configure(c);
    o.setActive(true);
    return b;
  }
  // 0.36 leaves the visible wheels, 0.3 m in radius, 6 cm above the ground, so the bike settles in
  // the first steps.
  TestBike makeBike(platform::Vec3 position = {0, 0.36f, 0}) {
    return makeBike(position, [](BikeControl&) {});
  }

  void step(int n = 1) { scene.step(n); }
  void seconds(float s) { scene.seconds(s); }
  // Counts the load requests rather than a loaded scene, so asking twice for the same scene shows
  // as 2.
  size_t loadsOf(const std::string& name) const {
    size_t n = 0;
    for (const auto& r : scene.engine.scenes().requests()) n += r.scene == name;
    return n;
  }

  test::PhysicsScene scene;
  platform::InputSystem* input = nullptr;
  platform::Text* countText = nullptr;
  platform::Text* winText = nullptr;
};

// Same scale as the controller's speed: 60 is about 22.2 m/s. Being a magnitude, it stays positive
// when the bike rolls backwards.
inline float speedOf(const TestBike& b) { return b.body->velocity().magnitude() * 2.7f; }

}  // namespace bike_test
