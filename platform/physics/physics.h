#pragma once
// Scene queries and global physics settings: ray, line and sphere casts with layer masks, the
// layer collision matrix, gravity and whether queries report triggers. Queries run against the
// running engine's physics world; without one they hit nothing.
#include <cstdint>
#include <vector>

#include "platform/math/vector.h"
#include "platform/physics/physics_types.h"

namespace platform {

class Physics {
 public:
  static constexpr uint32_t allLayers = 0xffffffffu;
  // Layer 2 ("Ignore Raycast") is left out of the default query mask.
  static constexpr uint32_t ignoreRaycastLayer = 2;
  static constexpr uint32_t defaultRaycastLayers = ~(1u << ignoreRaycastLayer);

  // Nearest hit along the ray within maxDistance (direction need not be unit length).
  static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = 1e30f,
                      uint32_t layerMask = defaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool raycast(Vec3 origin, Vec3 direction, float maxDistance = 1e30f, uint32_t layerMask = defaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> raycastAll(Vec3 origin, Vec3 direction, float maxDistance = 1e30f,
                                            uint32_t layerMask = defaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Same as raycastAll, into a caller's buffer (no allocation once it is large enough); returns the count.
  // Objects under `skipRoot` (a vehicle looking past its own body) are not tested at all.
  static size_t raycastNonAlloc(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance = 1e30f,
                                uint32_t layerMask = defaultRaycastLayers,
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal,
                                const Transform* skipRoot = nullptr);
  // Nearest hit on the segment from start to end.
  static bool linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask = defaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool linecast(Vec3 start, Vec3 end, uint32_t layerMask = defaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // A sphere swept along the ray; the hit distance is how far its centre travelled. Shapes the
  // sphere overlaps at the start are not reported.
  static bool sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance = 1e30f,
                         uint32_t layerMask = defaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // The layer collision matrix (symmetric; everything collides by default).
  static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool getIgnoreLayerCollision(int layerA, int layerB);
  // One pair of colliders that never meet (the parts of a rag doll), whatever their layers. On a
  // body of several colliders the pair stands for the body: it does not meet the other's object.
  static void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
  static bool getIgnoreCollision(const Collider& a, const Collider& b);
  // Bit mask of the layers that collide with `layer`.
  static uint32_t collisionMask(int layer);

  static Vec3 gravity();
  static void setGravity(Vec3 g);
  // Default trigger choice for queries (true: report triggers).
  static bool queriesHitTriggers();
  static void setQueriesHitTriggers(bool hit);
  // Back to the defaults: gravity (0, -9.81, 0), every layer colliding, triggers reported.
  static void resetSettings();
};

}  // namespace platform
