// The simulated car's wheel on Bullet: resting compression, ground behind trigger volumes, a hit
// closer than the radius, brakes that stop the spin at exactly 0, airborne spin, driving off from
// exact rest, and the load errors of a wheel without a body or with short coefficient tables.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/data/scene_file.h"
#include "simcar_fixture.h"

using namespace platform;
using simcar::Wheel;
using simcar_test::SimCar;
using simcar_test::SimcarScene;

TEST_F(SimcarScene, ACarAtRestSettlesAtHalfCompressionWithNoTyreForce) {
  flatGround();
  SimCar car = makeCar();
  car.drivetrain->gearRatios[2] = 0;  // no drive: the engine's idle creep is not the point here
  seconds(6);
  for (Wheel* w : car.wheels) {
    EXPECT_NEAR(w->compression, 0.5f, 0.01f) << w->name();
    EXPECT_NEAR(w->fullCompressionSpringForce, 1000 * 0.25f * 2 * 9.81f, 0.5f);
    EXPECT_NEAR(w->slipRatio, 0, 1e-3f) << w->name();
    EXPECT_NEAR(w->slipAngle, 0, 1e-3f) << w->name();
    EXPECT_LT(w->roadForce.magnitude(), 5.0f) << w->name();
  }
  EXPECT_LT(car.speed(), 0.01f);
}

TEST_F(SimcarScene, GroundBehindATriggerVolumeCarriesTheWheelAndTriggersAloneDoNot) {
  flatGround();
  scene.staticBox("Trigger", {-0.8f, 0.2f, 1.3f}, {1, 0.1f, 1}).setIsTrigger(true);
  SimCar car = makeCar();
  seconds(3);
  EXPECT_NEAR(car.wheels[0]->compression, car.wheels[1]->compression, 0.01f) << "the trigger is passed through";
  EXPECT_GT(car.wheels[0]->compression, 0.3f);

  // Only a trigger below: airborne.
  test::PhysicsScene& s = scene;
  Object& o = s.object("Floater", {50, 5, 0});
  o.addComponent<BoxCollider>().setSize({1, 0.2f, 1});
  auto& rb = o.addComponent<RigidBody>();
  rb.setUseGravity(false);
  Object& wo = s.engine.createObject("FloatWheel");
  wo.transform().setParent(&o.transform(), false);
  auto& w = wo.addComponent<Wheel>();
  s.staticBox("OnlyTrigger", {50, 4.7f, 0}, {2, 0.2f, 2}).setIsTrigger(true);
  step(3);
  EXPECT_EQ(w.compression, 0.0f);
  EXPECT_EQ(w.suspensionForce, Vec3());
}

TEST_F(SimcarScene, AHitCloserThanTheRadiusPushesHarderThanFullCompression) {
  flatGround();
  SimCar car = makeCar({0, -0.25f, 0}, false);  // wheel objects 0.15 m above the ground, radius 0.34
  car.body->setIsKinematic(true);
  step();
  for (Wheel* w : car.wheels) {
    EXPECT_GT(w->normalForce, w->fullCompressionSpringForce) << w->name();
    EXPECT_NEAR(w->normalForce / w->fullCompressionSpringForce, 1 - (0.15f - 0.34f) / 0.2f, 0.01f);
    EXPECT_EQ(w->compression, 1.0f) << "published clamped";
  }
}

TEST_F(SimcarScene, BrakesStopTheSpinAtExactlyZeroOnTheGroundAndInTheAir) {
  flatGround();
  SimCar car = makeCar({0, 0, 0}, false);
  seconds(2);
  car.wheels[0]->angularVelocity = 3;
  car.wheels[0]->brake = 1;
  step();
  EXPECT_EQ(car.wheels[0]->angularVelocity, 0.0f);
  // In the air, the friction rule once per step.
  SimCar high = makeCar({20, 30, 0}, false);
  high.body->setUseGravity(false);
  high.wheels[1]->angularVelocity = -5;
  high.wheels[1]->brake = 1;
  high.wheels[2]->angularVelocity = 5;
  high.wheels[2]->brakeFrictionTorque = 3.4e38f;
  high.wheels[2]->brake = 1;
  step();
  EXPECT_EQ(high.wheels[1]->angularVelocity, 0.0f);
  EXPECT_EQ(high.wheels[2]->angularVelocity, 0.0f);
}

TEST_F(SimcarScene, AnAirborneWheelSpinsUpUnderDriveAndKeepsItsLastSlipSpeed) {
  flatGround();
  SimCar car = makeCar({0, 30, 0}, false);
  car.body->setUseGravity(false);
  Wheel& w = *car.wheels[2];
  step();
  // What the wheel last measured on the ground stays; only the contact path recomputes it.
  w.slipVelo = 3.5f;
  w.slipAngle = 0.2f;
  w.slipRatio = 0.4f;
  w.angularVelocity = 0;
  w.driveTorque = 220;
  step();
  // 220 N m over 2.2 kg m^2 for 0.02 s adds 2 rad/s; 10 N m of rolling friction takes 0.0909.
  EXPECT_NEAR(w.angularVelocity, 2 - 10 * 0.02f / 2.2f, 1e-5f);
  EXPECT_EQ(w.slipRatio, 0.0f);
  EXPECT_EQ(w.slipVelo, 3.5f);
  EXPECT_EQ(w.slipAngle, 0.2f);
  EXPECT_EQ(w.compression, 0.0f);
  EXPECT_EQ(w.lastSkid, -1);
  w.driveTorque = 0;
  step(10);
  EXPECT_NEAR(w.angularVelocity, 2 - 11 * 10 * 0.02f / 2.2f, 1e-4f) << "rolling friction slows it";
}

TEST_F(SimcarScene, ACarAtExactRestDrivesOffWhenTheThrottleOpens) {
  flatGround();
  SimCar car = makeCar();
  seconds(8);  // settled: Bullet lets the body rest (and sleep)
  EXPECT_LT(car.speed(), 1e-3f);
  const float z0 = car.transform().position().z;
  car.drivetrain->throttle = 0;
  seconds(2);
  EXPECT_NEAR(car.transform().position().z, z0, 0.01f) << "a car left alone stays";
  input->setKey(KeyCode::UpArrow, true);
  seconds(3);
  EXPECT_GT(car.transform().position().z - z0, 3.0f);
  EXPECT_GT(car.speed(), 2.0f);
}

TEST_F(SimcarScene, TheWheelsRayPassesThroughItsOwnCar) {
  flatGround();
  SimCar car = makeCar();
  // A collider of the car's own right under the front left wheel.
  Object& guard = scene.engine.createObject("Guard");
  guard.transform().setParent(&car.transform(), false);
  guard.transform().setLocalPosition({-0.8f, 0.2f, 1.3f});
  guard.addComponent<BoxCollider>().setSize({0.3f, 0.05f, 0.3f});
  seconds(4);
  EXPECT_NEAR(car.wheels[0]->compression, car.wheels[1]->compression, 0.02f);
}

TEST(SimcarLoadErrors, AWheelWithoutABodyOrWithShortTablesAndAShortGearboxFailTheLoad) {
  struct Case {
    const char* objects;
    const char* message;
  };
  const Case cases[] = {
      {R"({"id": "w", "components": [{"type": "Wheel"}]})", "object 'w': Wheel: body: no RigidBody"},
      {R"({"id": "car", "components": [{"type": "RigidBody"}]},
          {"id": "w", "parent": "car", "components": [{"type": "Wheel", "a": [1, 2, 3]}]})",
       "object 'w': Wheel: a: needs at least 14 coefficients, has 3"},
      {R"({"id": "car", "components": [{"type": "RigidBody"}]},
          {"id": "w", "parent": "car", "components": [{"type": "Wheel", "b": [1, 2]}]})",
       "object 'w': Wheel: b: needs at least 11 coefficients, has 2"},
      {R"({"id": "car", "components": [{"type": "Drivetrain", "gearRatios": [-3, 0]}]})",
       "object 'car': Drivetrain: gearRatios: needs at least three positions"},
      {R"({"id": "car", "components": [{"type": "Drivetrain", "gearRatios": [-3, 0, 3], "gear": 3}]})",
       "object 'car': Drivetrain: gear: 3 is not a position"},
  };
  for (const Case& c : cases) {
    Engine engine;
    Log::setEcho(false);
    std::string error;
    EXPECT_FALSE(loadSceneText(engine, std::string(R"({"objects": [)") + c.objects + "]}", error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  Engine engine;
  std::string error;
  EXPECT_TRUE(loadSceneText(engine, R"({"objects": [{"id": "car", "components": [{"type": "RigidBody"}]},
      {"id": "w", "parent": "car", "components": [{"type": "Wheel"}]}]})",
                            error))
      << error;
}
