/*
 * Hands a component's state changes, routines and delayed calls to the engine, which keeps them by
 * owner; without an object there is no engine to reach, so routine and call requests are dropped.
 */
#include "platform/core/component.h"

#include "platform/core/engine.h"

namespace platform {

Component::~Component() = default;

// The flag changes first because the engine reads it to decide whether onEnable or onDisable runs,
// within this call.
void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) engine().componentStateChanged(*this);
}

// onPostProcess's default (pass the image on) is defined with the renderer's full-screen passes.

void Component::startRoutine(Routine routine) {
  if (!object_ || destroyed_ || routine.done()) return;
  engine().addRoutine(*this, std::move(routine));
}

void Component::stopAllRoutines() {
  if (object_) engine().stopRoutines(*this);
}

void Component::scheduleCall(std::function<void()> fn, float delay, float rate, uintptr_t key) {
  if (object_ && !destroyed_) engine().addCall(*this, std::move(fn), delay, rate, key);
}

// Key 0 matches every call of the component; memberKey sets the low bit, so no method's key is 0.
void Component::cancelCalls(uintptr_t key) {
  if (object_) engine().cancelCalls(*this, key);
}

bool Component::hasCalls(uintptr_t key) const { return object_ && engine().hasCalls(*this, key); }

}  // namespace platform
