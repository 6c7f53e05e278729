#pragma once
// Builds the Bullet shape of a collider at the object's current scale (internal).
#include "platform/physics/bullet_state.h"

namespace platform {

class Collider;

// Fills state.shape, state.offset, state.volume (and mesh data) from the collider's parameters.
void buildColliderShape(const Collider& collider, Vec3 scale, ColliderState& state);

}  // namespace platform
