#pragma once
// The simulation state behind the physics components (internal to platform/physics): the Bullet
// objects of bodies, colliders and the world, and conversions between engine and Bullet values.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_types.h"

namespace platform {

class Collider;
class RigidBody;
class WheelCollider;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// The box lo..hi seen in another frame (`toLocal` maps into it): the bounds of its corners.
inline void boundsIn(const btTransform& toLocal, const btVector3& lo, const btVector3& hi, btVector3& localLo,
                     btVector3& localHi) {
  localLo = btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  localHi = -localLo;
  for (int i = 0; i < 8; ++i) {
    btVector3 p = toLocal * btVector3(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
    localLo.setMin(p);
    localHi.setMax(p);
  }
}

// Hung on every Bullet collision object: what it stands for in the scene.
struct ObjectTag {
  Collider* collider = nullptr;  // a static collider or trigger with an object of its own
  RigidBody* body = nullptr;     // the body this object is (or moves with)
  bool isBody = false;           // the body's own compound object
  bool dynamic = false;          // moves by simulation (a non-kinematic body)
  int layer = 0;
  uint32_t mask = 0xffffffffu;  // layers it collides with
};

struct ColliderState {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  std::vector<float> heights;
  Vec3 offset;                                // m: shape centre in the object's (scaled) local frame
  Vec3 builtScale{1, 1, 1};                   // the object's scale the shape was built for, no unit
  float volume = 0;                           // m³
  std::unique_ptr<btCollisionObject> object;  // static collider or trigger
  ObjectTag tag;
  RigidBody* owner = nullptr;  // body whose compound holds the shape
  bool registered = false;     // in the world's list
  bool live = false;           // taking part in the simulation
  bool inWorld = false;        // own object added to the Bullet world
  bool shapeDirty = true;
  bool placed = false;  // has an own object or a place in its body's compound
  Vec3 lastPosition;    // m, world pose last written
  Quat lastRotation;
  std::vector<Collider*> ignored;  // colliders it never meets; each lists the other
};

// The static objects around a body's last sweeps (see continuous_collision.cpp).
struct NearStatics {
  std::vector<const btCollisionObject*> objects;
  btVector3 lo{0, 0, 0}, hi{0, 0, 0};  // world box they were looked up for
  uint64_t version = UINT64_MAX;       // WorldState::staticsVersion then
};

struct BodyState {
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<Collider*> children;  // compound child index -> collider
  ObjectTag tag;
  Vec3 com;               // m: centre of mass in the object's frame
  Vec3 inertia{1, 1, 1};  // kg·m², principal inertia
  Vec3 lastPosition;      // m, world: object pose last written or read
  Quat lastRotation;
  Vec3 preStepVelocity;          // m/s, world, before the step's forces
  btTransform preStepTransform;  // where the body's centre of mass was when the step began
  float stepShare = -1;          // share of the step's motion it keeps (-1: not moved by the step)
  bool registered = false;
  bool inWorld = false;
  bool live = false;
  bool dirty = true;
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  Vec3 movePosition;  // m, world: where the next step moves a kinematic body
  Quat moveRotation;
  std::vector<WheelCollider*> wheels;
  NearStatics nearStatics;
};

}  // namespace platform
