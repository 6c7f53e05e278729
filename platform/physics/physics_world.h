#pragma once
// The physics world of an engine: one simulation for every open scene. Each fixed step it pushes
// moved transforms into the simulation, runs the wheel colliders, advances the simulation by the
// step, writes the bodies' poses back and then delivers trigger and collision callbacks in the
// order the touching pairs were found.
//
// Scene runs add it through the engine setup; a test can add it directly:
//   Engine engine;
//   engine.addSystem(std::make_unique<PhysicsWorld>());
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_types.h"

namespace platform {

class RigidBody;
class Collider;
class WheelCollider;
struct WorldState;

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The running engine's world, or null.
  static PhysicsWorld* of(Engine& engine);
  static PhysicsWorld* current();

  void fixedStep(float dt) override;
  void afterFixedStep() override;
  void objectDestroyed(Object& object) override;

  // Brings the simulation in line with the scene (new, changed or moved colliders and bodies).
  // Steps and queries do this by themselves.
  void sync();
  // The same for a query: bodies without colliders, which no query meets, are brought in line
  // at the next step instead.
  void syncForQueries();

  // Queries (see Physics for the meaning of the arguments).
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers,
               RaycastHit* hit);
  size_t raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers,
                    std::vector<RaycastHit>& hits, const Transform* skipRoot = nullptr);
  bool sphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, uint32_t layerMask,
                  QueryTriggerInteraction triggers, RaycastHit* hit);

  // Number of physics steps taken.
  long stepCount() const { return steps_; }

  // The body a wheel or collider belongs to: the nearest body on its object or above.
  RigidBody* bodyOf(Component& c) const;

  // Internal: components report their life here.
  void add(RigidBody& body);
  void remove(RigidBody& body);
  void add(Collider& collider);
  void remove(Collider& collider);
  void add(WheelCollider& wheel);
  void remove(WheelCollider& wheel);
  void bodyChanged(RigidBody& body);
  void colliderChanged(Collider& collider);
  WorldState& state() { return *state_; }
  // After a pair of colliders starts or stops ignoring each other.
  void refilter(Collider& c);

 private:
  friend class Collider;
  RigidBody* ownerOf(Collider& c) const;
  void addOwnObject(Collider& c);
  void removeOwnObject(Collider& c);
  void assignOwners();
  void rebuildBody(RigidBody& body, Collider* without = nullptr);
  void sprungMassesChanged(RigidBody& body);
  void readdAll();
  void pushPoses(bool shapeless);
  void syncWith(bool shapeless);
  void runWheels(float dt);
  void collectContacts();
  void deliver(const struct ContactPair& pair, int phase);
  void dispatchContacts();
  void colliderGone(Collider& c);
  void endContactsOf(Collider& c);

  std::unique_ptr<WorldState> state_;
  long steps_ = 0;
};

}  // namespace platform
