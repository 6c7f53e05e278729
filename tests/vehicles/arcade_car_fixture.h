/*
 * Assembles an arcade car from engine objects and gives tests a scene to drive it in. ArcadeScene
 * prepares the ground and the run options before a test, makeCar then adds the parts to a physics
 * car and wires them into its controller, and step or seconds moves the simulation on. ArcadeCar
 * hands the pieces back as plain pointers into the scene's engine, so a test can set a state and
 * read the result at a single wheel, sound or trail. The wiring has to be complete before the
 * first step, because the controller reads its tuning and wheels when it starts.
 */
#pragma once
// An arcade car built in code on flat ground: the physics test car with a CarController, visible
// wheels, wheel effects with skid sources, a smoke emitter and a skid-trail template.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/render/particle_emitter.h"
#include "support/physics_scene.h"
#include "vehicles/arcade/car_controller.h"
#include "vehicles/arcade/wheel_effects.h"

namespace arcade_test {

using Vehicles::Car::CarController;
using Vehicles::Car::WheelEffects;

// Pointers into a car that the scene's engine owns. Copying the struct gives a second view of the
// same car, and the pointers must not be used once the body object is destroyed. The accessors
// need a struct filled by makeCar.
struct ArcadeCar {
  test::CarParts parts;
  CarController* controller = nullptr;
  WheelEffects* effects[4] = {};
  platform::AudioSource* skidSounds[4] = {};
  platform::Object* meshes[4] = {};
  platform::ParticleEmitter* smoke = nullptr;
  platform::Object* trailTemplate = nullptr;

  platform::RigidBody& body() const { return *parts.rigidbody; }
  platform::WheelCollider& wheel(int i) const { return *parts.wheels[i]; }
  platform::Transform& transform() const { return parts.body->transform(); }
};

// Tuning close to the authored car, kept here so the checks do not move with the prefab.
inline void tune(CarController& c) {
  // Expected values in the controller tests follow from these numbers: half steering gives 12.5
  // degrees, and the full torque of 2000 with traction control 0.5 gives a starting torque of
  // 1000.
  c.m_MaximumSteerAngle = 25;
  c.m_SteerHelper = 0.6f;
  c.m_TractionControl = 0.5f;
  c.m_FullTorqueOverAllWheels = 2000;
  c.m_ReverseTorque = 500;
  c.m_BrakeTorque = 20000;
  c.m_Downforce = 100;
  c.m_SpeedType = Vehicles::Car::SpeedType::KPH;
  c.m_Topspeed = 100;
  c.m_SlipLimit = 0.4f;
}

class ArcadeScene : public ::testing::Test {
 public:
  // A derived fixture with its own SetUp has to call this one before it makes a car, or there is
  // no ground beneath it.
  void SetUp() override {
    platform::Log::setEcho(false);
    platform::Log::clear();
    platform::setCurrentRunOptions(platform::RunOptions{});
    scene.ground(400);
  }
  void TearDown() override { platform::setCurrentRunOptions(platform::RunOptions{}); }

  ArcadeCar makeCar(platform::Vec3 position = {0, 0.3f, 0}, float heading = 0, bool withSmoke = true) {
    ArcadeCar car;
    car.parts = scene.car(position, heading);
    platform::Object& root = *car.parts.body;
    if (withSmoke) {
      car.smoke = &child(root, "Smoke").addComponent<platform::ParticleEmitter>();
      // Kept from starting by itself, so that particles counted in a test come from the wheel
      // effects.
      car.smoke->playOnStart = false;
    }
    car.trailTemplate = &child(root, "SkidTrailTemplate");
    car.trailTemplate->addComponent<Vehicles::Car::SkidTrail>().m_PersistTime = 30;
    car.trailTemplate->setActive(false);
    // Added before its wheels are known, so no step may run until the loop below has filled the
    // arrays.
    car.controller = &root.addComponent<CarController>();
    tune(*car.controller);
    // The index is shared by colliders, meshes, effects and sounds: 0 and 1 are the front wheels,
    // 2 and 3 the rear ones.
    for (int i = 0; i < 4; ++i) {
      platform::Object& w = car.parts.wheels[i]->gameObject();
      auto& skid = w.addComponent<platform::AudioSource>();
      skid.clip = platform::AudioClip::named("skid");
      skid.loop = true;
      car.skidSounds[i] = &skid;
      car.effects[i] = &w.addComponent<WheelEffects>();
      car.effects[i]->SkidTrailPrefab = car.trailTemplate->transform();
      car.meshes[i] = &child(root, "Mesh" + std::to_string(i));
      car.controller->m_WheelColliders[i] = car.parts.wheels[i];
      car.controller->m_WheelMeshes[i] = car.meshes[i];
      car.controller->m_WheelEffects[i] = car.effects[i];
    }
    return car;
  }

  platform::Object& child(platform::Object& parent, const std::string& name) {
    platform::Object& o = scene.engine.createObject(name);
    o.transform().setParent(&parent.transform(), false);
    return o;
  }

  void step(int n = 1) { scene.step(n); }
  void seconds(float s) { scene.seconds(s); }

  test::PhysicsScene scene;
};

// Metres per second to km/h, so 10 m/s reads 36. It takes the length of the velocity, so sliding
// and reversing read positive too.
inline float kph(const platform::RigidBody& b) { return b.velocity().magnitude() * 3.6f; }

}  // namespace arcade_test
