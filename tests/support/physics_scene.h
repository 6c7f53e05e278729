#pragma once
// A small physics scene for tests: an engine with a physics world, helpers that build bodies,
// static ground and a four-wheeled car in code, and a recorder of contact callbacks.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"

namespace test {

// Records every contact callback its object receives, as "enter:Other", "stay:Other", ...
class ContactRecorder : public platform::Component {
 public:
  std::vector<std::string> events;
  std::vector<platform::Collision> collisions;
  void onTriggerEnter(platform::Collider& c) override { events.push_back("enter:" + c.name()); }
  void onTriggerStay(platform::Collider& c) override { events.push_back("stay:" + c.name()); }
  void onTriggerExit(platform::Collider& c) override { events.push_back("exit:" + c.name()); }
  void onCollisionEnter(const platform::Collision& c) override { record("collisionEnter:", c); }
  void onCollisionStay(const platform::Collision& c) override { record("collisionStay:", c); }
  void onCollisionExit(const platform::Collision& c) override { record("collisionExit:", c); }
  int count(const std::string& e) const {
    int n = 0;
    for (auto& s : events) n += s == e;
    return n;
  }

 private:
  void record(const char* kind, const platform::Collision& c) {
    events.push_back(kind + c.gameObject->name());
    collisions.push_back(c);
  }
};

struct CarParts {
  platform::Object* body = nullptr;
  platform::RigidBody* rigidbody = nullptr;
  platform::WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
};

class PhysicsScene {
 public:
  static constexpr float kStep = 0.02f;

  PhysicsScene() : world(engine.addSystem(std::make_unique<platform::PhysicsWorld>())) {
    platform::Physics::resetSettings();
    engine.timeSettings().fixedDeltaTime = kStep;
  }
  ~PhysicsScene() { platform::Physics::resetSettings(); }

  // Runs n frames of one fixed step each.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.runFrame(kStep);
  }
  void seconds(float s) { step(static_cast<int>(s / kStep + 0.5f)); }

  platform::Object& object(const std::string& name, platform::Vec3 position) {
    platform::Object& o = engine.createObject(name);
    o.transform().setPosition(position);
    return o;
  }
  // A static box (no body).
  platform::BoxCollider& staticBox(const std::string& name, platform::Vec3 position, platform::Vec3 size) {
    auto& box = object(name, position).addComponent<platform::BoxCollider>();
    box.setSize(size);
    return box;
  }
  platform::Object& ground(float halfSize = 200) {
    return staticBox("Ground", {0, -0.5f, 0}, {2 * halfSize, 1, 2 * halfSize}).gameObject();
  }
  platform::RigidBody& dynamicBox(const std::string& name, platform::Vec3 position, platform::Vec3 size, float mass = 1) {
    platform::Object& o = object(name, position);
    auto& box = o.addComponent<platform::BoxCollider>();
    box.setSize(size);
    auto& body = o.addComponent<platform::RigidBody>();
    body.setMass(mass);
    return body;
  }
  platform::RigidBody& dynamicSphere(const std::string& name, platform::Vec3 position, float radius, float mass = 1) {
    platform::Object& o = object(name, position);
    o.addComponent<platform::SphereCollider>().setRadius(radius);
    auto& body = o.addComponent<platform::RigidBody>();
    body.setMass(mass);
    return body;
  }

  // A 1,000 kg car: a 1.8 × 0.5 × 4 m body, wheels of radius 0.35 m at ±0.8 m across and ±1.3 m
  // along, 0.3 m of travel, its centre of mass on the wheels' plane.
  CarParts car(platform::Vec3 position, float headingDegrees = 0) {
    CarParts parts;
    platform::Object& o = object("Car", position);
    o.transform().setRotation(platform::Quat::euler(0, headingDegrees, 0));
    auto& box = o.addComponent<platform::BoxCollider>();
    box.setSize({1.8f, 0.5f, 4});
    box.setCenter({0, 0.45f, 0});
    parts.body = &o;
    parts.rigidbody = &o.addComponent<platform::RigidBody>();
    parts.rigidbody->setMass(1000);
    parts.rigidbody->setCenterOfMass({0, 0.1f, 0});
    const platform::Vec3 spots[4] = {{-0.8f, 0.2f, 1.3f}, {0.8f, 0.2f, 1.3f}, {-0.8f, 0.2f, -1.3f}, {0.8f, 0.2f, -1.3f}};
    const char* names[4] = {"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
    for (int i = 0; i < 4; ++i) {
      platform::Object& w = engine.createObject(names[i]);
      w.transform().setParent(&o.transform(), false);
      w.transform().setLocalPosition(spots[i]);
      auto& wc = w.addComponent<platform::WheelCollider>();
      wc.radius = 0.35f;
      parts.wheels[i] = &wc;
    }
    return parts;
  }

  platform::Engine engine;
  platform::PhysicsWorld& world;
};

}  // namespace test
