#pragma once
// The ray a vehicle's own suspension casts: the nearest hit on a solid collider (trigger volumes
// passed through) that is not one of the vehicle body's own colliders. Allocates nothing.
#include <cstdint>

#include "platform/physics/physics.h"

namespace platform {

bool solidRaycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const RigidBody* ignore,
                  uint32_t layerMask = Physics::defaultRaycastLayers);

}  // namespace platform
