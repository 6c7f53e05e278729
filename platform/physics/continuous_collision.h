#pragma once
// Continuous collision of fast bodies against static geometry (internal to platform/physics).
// Bullet's own sweep is a sphere about the centre of mass, so the nose of a car four metres long
// reaches a wall long before the sphere does and a fast car can pass a thin wall or sink into the
// ground in one step. Here every convex shape of the body is swept along the step instead.
#include "platform/physics/world_state.h"

namespace platform {

// Called after a step for a moving body that was at `before` (its centre-of-mass transform) when
// the step began. When its shapes, carried along the step's straight motion, meet static geometry
// they are moving into, the body goes back to a shallow overlap just past where they first touch;
// its velocity is left alone, and the next step's contacts stop it there as at any slower speed.
// The share of the motion it may keep (1: all of it):
float staticGeometryShare(WorldState& world, BodyState& body, const btTransform& before);
// Puts the body back to `share` of its motion since `before`.
void keepShareOfMotion(WorldState& world, BodyState& body, const btTransform& before, float share);

}  // namespace platform
