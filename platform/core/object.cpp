/*
 * Ties components to their object and keeps scene and active state in step down the transform
 * tree. setActive and hierarchyChanged both end in refreshActive, which recomputes the combined
 * flag and tells the engine about each component when it flips.
 */
#include "platform/core/object.h"

#include "platform/core/component.h"
#include "platform/core/engine.h"

namespace platform {

Object::Object(Engine& engine, std::string name, SceneId scene)
    : engine_(&engine), name_(std::move(name)), scene_(scene), transform_(*this) {}

Object::~Object() = default;

bool Object::isGone(const Component& c) { return c.destroyed_; }

// The back pointer and the ownership are settled before the engine hears of the component, since
// creation can start inside that call.
Component& Object::attach(std::unique_ptr<Component> c) {
  Component& ref = *c;
  ref.object_ = this;
  components_.push_back(std::move(c));
  engine_->componentAttached(ref);
  return ref;
}

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Transform* p = transform_.parent();
  refreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

void Object::hierarchyChanged() {
  Transform* p = transform_.parent();
  if (p && p->gameObject().scene_ != scene_) {
    // A child lives in its root's scene.
    SceneId s = p->gameObject().scene_;
    std::vector<Object*> stack{this};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      o->scene_ = s;
      for (Transform* c : o->transform_.children()) stack.push_back(&c->gameObject());
    }
  }
  refreshActive(p ? p->gameObject().activeInHierarchy() : true);
}

void Object::refreshActive(bool parentActive) {
  // Under an inactive parent, setActive(true) still gives false here, so no component is notified.
  bool now = parentActive && activeSelf_;
  bool changed = now != activeInHierarchy_;
  activeInHierarchy_ = now;
  if (changed && !destroyed_) {
    // An index stays valid if a notified component adds another and the list reallocates; an
    // iterator would not.
    for (size_t i = 0; i < components_.size(); ++i) engine_->componentStateChanged(*components_[i]);
  }
  // Children follow even when this object did not change, since they may have been out of step.
  for (size_t i = 0; i < transform_.children().size(); ++i) transform_.children()[i]->gameObject().refreshActive(now);
}

}  // namespace platform
