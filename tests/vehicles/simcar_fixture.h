#pragma once
// A simulated car built in code on flat ground: a 1,000 kg body, four Wheels at +-0.8 m across and
// +-1.3 m along (each carrying a quarter of the weight), a rear-driven Drivetrain and a
// CarController, all with their default tuning unless a test changes it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "support/physics_scene.h"
#include "vehicles/simcar/car_controller.h"
#include "vehicles/simcar/drivetrain.h"
#include "vehicles/simcar/wheel.h"

namespace simcar_test {

struct SimCar {
  platform::Object* object = nullptr;
  platform::RigidBody* body = nullptr;
  simcar::Wheel* wheels[4] = {};  // front left, front right, rear left, rear right
  simcar::Drivetrain* drivetrain = nullptr;
  simcar::CarController* controller = nullptr;

  platform::Transform& transform() const { return object->transform(); }
  float speed() const;
};

inline float SimCar::speed() const { return body->velocity().magnitude(); }

class SimcarScene : public ::testing::Test {
 public:
  void SetUp() override {
    platform::Log::setEcho(false);
    platform::Log::clear();
    input = &scene.engine.addSystem(std::make_unique<platform::InputSystem>());
  }

  void flatGround() { scene.ground(1000); }

  // The wheel objects sit 0.4 m above the body's origin: at half compression the origin rests
  // 0.04 m below the ground and the box's underside 0.31 m above it.
  SimCar makeCar(platform::Vec3 position = {0, 0.2f, 0}, bool drive = true) {
    SimCar car;
    platform::Object& o = scene.object("SimCar", position);
    auto& box = o.addComponent<platform::BoxCollider>();
    box.setSize({1.8f, 0.5f, 4});
    box.setCenter({0, 0.6f, 0});
    car.object = &o;
    car.body = &o.addComponent<platform::RigidBody>();
    car.body->setMass(1000);
    car.body->setCenterOfMass({0, 0.3f, 0});
    const platform::Vec3 spots[4] = {{-0.8f, 0.4f, 1.3f}, {0.8f, 0.4f, 1.3f}, {-0.8f, 0.4f, -1.3f}, {0.8f, 0.4f, -1.3f}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
      platform::Object& w = scene.engine.createObject(names[i]);
      w.transform().setParent(&o.transform(), false);
      w.transform().setLocalPosition(spots[i]);
      car.wheels[i] = &w.addComponent<simcar::Wheel>();
      if (i >= 2) car.wheels[i]->maxSteeringAngle = 0;
    }
    if (drive) {
      car.drivetrain = &o.addComponent<simcar::Drivetrain>();
      car.drivetrain->gearRatios = {-3.3f, 0, 3.4f, 2.25f, 1.62f, 1.26f, 1.03f, 0.85f};
      car.drivetrain->poweredWheels = {platform::Ref<simcar::Wheel>(car.wheels[2]), platform::Ref<simcar::Wheel>(car.wheels[3])};
      car.controller = &o.addComponent<simcar::CarController>();
      for (simcar::Wheel* w : car.wheels) car.controller->wheels.emplace_back(w);
    }
    return car;
  }

  void step(int n = 1) { scene.step(n); }
  void seconds(float s) { scene.seconds(s); }

  test::PhysicsScene scene;
  platform::InputSystem* input = nullptr;
};

}  // namespace simcar_test
