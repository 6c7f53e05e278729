#pragma once
// Pointer-steered cameras turn their object themselves: a rigid body on it must not turn it too.
#include "platform/core/object.h"
#include "platform/physics/rigid_body.h"

namespace cameras {

// Freezes the rotation of the object's rigid body, if it has one; returns that body.
inline platform::RigidBody* freezeBodyRotation(platform::Object& o) {
  auto* body = o.getComponent<platform::RigidBody>();
  if (body) body->setConstraints(body->constraints() | platform::RigidbodyConstraints::FreezeRotation);
  return body;
}

}  // namespace cameras
