#pragma once
// Contacts for flow tests: an object with a trigger collider and a tag, reported to a component
// the way the physics step reports a collider entering its trigger volume.
#include <string>

#include "platform/core/engine.h"
#include "platform/physics/colliders.h"

namespace flowtest {

inline platform::Collider& taggedCollider(platform::Engine& engine, const std::string& tag, const std::string& name = "visitor") {
  platform::Object& o = engine.createObject(name);
  o.setTag(tag);
  return o.addComponent<platform::BoxCollider>();
}

// `target` hears an object tagged `tag` entering its trigger.
inline void enter(platform::Component& target, const std::string& tag) {
  platform::Engine& engine = target.engine();
  target.onTriggerEnter(taggedCollider(engine, tag));
}

}  // namespace flowtest
