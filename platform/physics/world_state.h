#pragma once
// The physics world's internals (platform/physics only): the Bullet world, the registered
// components and the contact pairs of the last step.
#include <cstdint>
#include <vector>

#include "platform/physics/bullet_state.h"
#include "platform/physics/large_box_contacts.h"

namespace platform {

class PhysicsWorld;
class Joint;

// Which pairs of Bullet objects may touch: layers, bodies and triggers.
struct OverlapFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};
bool tagsCollide(const ObjectTag* a, const ObjectTag* b);
const ObjectTag* tagOf(const btCollisionObject* o);
// The collider behind a Bullet object and a compound child (or triangle) index.
Collider* colliderOf(const btCollisionObject* o, int childIndex);

// Objects a body's wheel rays may meet this step, gathered once per body from the broadphase.
struct WheelGround {
  static constexpr int kMax = 24;
  const btCollisionObject* objects[kMax];
  int count = 0;
  bool overflow = false;
};

struct WorldState;
// Joints come into force once both their bodies are simulated, and let go before a body leaves.
void syncJoints(WorldState& world);
void releaseJointsOf(WorldState& world, const RigidBody* body);  // null: every joint
// Bodies joined by joints in force keep the smallest share of the step's motion among them.
void shareMotionAcrossJoints(WorldState& world);

struct ContactPair {
  Collider* a = nullptr;  // first and second collider as found
  Collider* b = nullptr;
  uint64_t key = 0;
  bool trigger = false;
  uint32_t firstPoint = 0;  // range in WorldState::points (a's side)
  uint32_t pointCount = 0;
  Vec3 impulse;           // on a
  Vec3 relativeVelocity;  // a minus b
};

struct WorldState {
  WorldState();
  ~WorldState();
  btDefaultCollisionConfiguration config;
  LargeBoxContacts largeBoxes;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  OverlapFilter filter;
  btEmptyShape emptyShape;  // bodies without colliders still move

  std::vector<RigidBody*> bodies;
  std::vector<Collider*> colliders;
  std::vector<WheelCollider*> wheels;
  std::vector<Joint*> joints;
  bool structureDirty = true;
  uint32_t matrixVersion = 0;
  uint64_t staticsVersion = 0;               // counts additions, removals and moves of static objects
  uint64_t posesPushedAt = UINT64_MAX;       // Transform::sceneChanges() when the poses were last pushed
  uint64_t shapePosesPushedAt = UINT64_MAX;  // ... those of bodies with colliders and of static colliders

  std::vector<ContactPair> current, previous;
  std::vector<uint64_t> currentKeys, previousKeys;
  std::vector<ContactPoint> points;
  std::vector<Collider*> gone;
  Collision scratch;
  bool dispatching = false;
  bool stepping = false;
};

}  // namespace platform

namespace platform {
// Bullet's ray test against convex shapes converges iteratively and leaves centimetres of error
// on large boxes, enough to shake a suspension. For boxes and spheres this recomputes the hit
// exactly; returns false when the exact test misses (the caller keeps Bullet's answer).
bool exactRayHit(const btCollisionObject* object, int childIndex, const btVector3& from, const btVector3& to, btScalar& fraction,
                 btVector3& normal);

// Bullet's ray test of the whole world, with boxes and spheres (alone or as compound children)
// hit exactly instead of by Bullet's iterative convex cast, which costs many times more. Other
// shapes, and a ray starting inside a box or sphere, go through Bullet as before.
void exactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result);

// One result of a Bullet ray test as the game sees it: the collider it belongs to (a compound's
// child or a mesh's triangle resolved; may be null) and, once refined, the fraction along the ray
// and the world-space normal.
struct RayResultHit {
  const btCollisionWorld::LocalRayResult& result;
  Collider* collider;
  explicit RayResultHit(const btCollisionWorld::LocalRayResult& r);
  // The fraction and world normal, exact for boxes and spheres.
  void refine(bool normalInWorld, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) const;

 private:
  int childIndex;
};

// The nearest ray hit on a collider the query accepts; queries say which by `accepts`.
struct NearestRayHit : btCollisionWorld::RayResultCallback {
  Collider* collider = nullptr;
  btVector3 normal{0, 1, 0};
  btVector3 from, to;
  NearestRayHit(btVector3 f, btVector3 t) : from(f), to(t) {}
  virtual bool accepts(const Collider* c) const = 0;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override;
  // A hit exactRayHit already found on a whole object: kept if it counts and is the nearest.
  void addExactHit(const btCollisionObject* object, btScalar fraction, const btVector3& normal);
};
}  // namespace platform
