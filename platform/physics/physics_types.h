#pragma once
// Value types shared by the physics interfaces: force modes, query options, body constraints,
// contacts and ray-cast hits. Game code sees these, never the physics library underneath.
#include <cstdint>
#include <vector>

#include "platform/math/vector.h"

namespace platform {

class Collider;
class RigidBody;
class Object;
class Transform;

// How a force or torque changes a body:
//   Force          N (or N·m), scaled by the step length and divided by mass (inertia);
//   Impulse        N·s, divided by mass, applied at once;
//   VelocityChange m/s (rad/s), applied at once, mass ignored;
//   Acceleration   m/s² (rad/s²), scaled by the step length, mass ignored.
enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

// Whether a query reports trigger volumes: UseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Per-axis freezes of a rigid body. Positions freeze along world axes; rotations freeze about
// the body's own axes.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) & static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr bool any(RigidbodyConstraints a) { return static_cast<uint32_t>(a) != 0; }

// One point of contact between two colliders, in world space. The normal points from the other
// collider towards this one; separation is negative while the shapes overlap.
struct ContactPoint {
  Vec3 point;   // m, world
  Vec3 normal;  // unit length
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  float separation = 0;  // m
};

// What a collision callback receives, seen from the component's side: the *other* collider, its
// body and object, the touching points and the relative velocity. Valid only during the callback.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  RigidBody* rigidbody = nullptr;  // the other collider's body, or null for a static collider
  Object* gameObject = nullptr;    // the other collider's object
  Transform* transform = nullptr;  // the other collider's transform
  std::vector<ContactPoint> contacts;
  Vec3 relativeVelocity;  // velocity of this side minus the other side, m/s
  Vec3 impulse;           // total contact impulse of the step on this side, N·s
};

// The result of a ray, line or sphere cast.
struct RaycastHit {
  Vec3 point;          // m, world
  Vec3 normal;         // unit length
  float distance = 0;  // m from the cast's origin
  Collider* collider = nullptr;
  RigidBody* rigidbody = nullptr;
  Transform* transform = nullptr;
};

}  // namespace platform
