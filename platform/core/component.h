#pragma once
// The base of every component. Components override only the callbacks they need; the engine
// calls a component's callbacks only while it is enabled and its object is active in the hierarchy.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "platform/core/component_class.h"
#include "platform/core/lifetime.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class Collider;
struct Collision;
class RenderImage;

// Callbacks the engine keeps lists for; a component that does not override one leaves its list.
enum class Phase : uint8_t { FixedStep, Frame, LateFrame, Gui, IkPass, Count };

class Component : public Lifetime {
 public:
  Component() = default;
  ~Component() override;

  Object& gameObject() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  Engine& engine() const { return object_->engine(); }
  const std::string& name() const { return object_->name(); }
  const std::string& tag() const { return object_->tag(); }
  bool compareTag(const std::string& t) const { return object_->compareTag(t); }

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy() && created_ && !destroyed_; }
  bool destroyed() const { return destroyed_; }

  template <class T>
  T* getComponent() const {
    return object_->getComponent<T>();
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    return object_->getComponentInChildren<T>(includeInactive);
  }
  template <class T>
  T* getComponentInParent() const {
    return object_->getComponentInParent<T>();
  }

  // Routines run across frames and die with their component.
  void startRoutine(Routine routine);
  void stopAllRoutines();
  // Delayed and repeating calls of a member function, in scaled game time.
  template <class T>
  void invoke(void (T::*method)(), float delay) {
    scheduleCall([this, method] { (static_cast<T*>(this)->*method)(); }, delay, -1.0f, memberKey(method));
  }
  template <class T>
  void invokeRepeating(void (T::*method)(), float delay, float rate) {
    scheduleCall([this, method] { (static_cast<T*>(this)->*method)(); }, delay, rate, memberKey(method));
  }
  template <class T>
  void cancelInvoke(void (T::*method)()) {
    cancelCalls(memberKey(method));
  }
  void cancelInvoke() { cancelCalls(0); }
  template <class T>
  bool isInvoking(void (T::*method)()) const {
    return hasCalls(memberKey(method));
  }

  // Callbacks. One frame runs: pending scene load, input, fixed steps (each: onFixedStep, physics,
  // contacts), onFrame, delayed calls and routines, animation (onIkPass), onLateFrame, rendering
  // (onPostProcess), onGui, end-of-frame routines, then the frame's destructions (onDisable,
  // onDestroy). Everything runs on the main thread. In any callback a component may create or
  // destroy objects and components (destruction waits for the end of the frame; the destroyed one
  // gets no further callbacks), enable or disable them, and request a scene load (applied at the
  // start of the next frame; the last request of a frame wins).

  // When the component is added (at once, even inside another callback) or its scene is loaded,
  // before onEnable. Fields authored in the scene file are already set; references between objects
  // of the same file are resolved.
  virtual void onCreate() {}
  // After onCreate and whenever the component or its object becomes active again.
  virtual void onEnable() {}
  // Once, before the component's first fixed step, frame or late frame (whichever comes first),
  // when every object of its scene exists and has had onCreate. The place to look others up.
  virtual void onStart() {}
  // Each fixed step (fixedDeltaTime of scaled time; none while the time scale is 0), before the
  // physics step: forces, wheel torques, anything the physics must see this step.
  virtual void onFixedStep() { skipPhase(Phase::FixedStep); }
  // Once per rendered frame, after the fixed steps: input, timers, per-frame game logic.
  virtual void onFrame() { skipPhase(Phase::Frame); }
  // Once per rendered frame after all movement of the frame (frame steps, delayed calls, routines
  // and animation): cameras and whatever follows moved objects.
  virtual void onLateFrame() { skipPhase(Phase::LateFrame); }
  // The immediate-mode GUI pass, after the scene is rendered: draw with the GUI calls only.
  virtual void onGui() { skipPhase(Phase::Gui); }
  // During an animator's update, after it posed the skeleton: set inverse-kinematics goals.
  virtual void onIkPass() { skipPhase(Phase::IkPass); }
  // Full-screen pass of a camera's post-processing chain, while that camera renders: read `source`
  // and write `destination` only (no scene changes). Runs only when wantsPostProcess() is true;
  // the default copies through.
  virtual bool wantsPostProcess() const { return false; }
  virtual void onPostProcess(RenderImage& source, RenderImage& destination);
  // When the component or its object becomes inactive, and before onDestroy if it was enabled.
  virtual void onDisable() {}
  // When the component goes: at the end of the frame of a destroy request, or at once when its
  // scene is replaced. Release what it owns; the objects it refers to may already be gone.
  virtual void onDestroy() {}
  // Contacts, after each physics step, in the order the pairs were found. Triggers report to the
  // components of the trigger's object and of the other collider's object and its body's object.
  // Enter the first step two colliders touch, stay each later step, exit the step they part (or one
  // is disabled or destroyed). The collider given is the other one.
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerStay(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  // The same for solid contacts, with the contact points and the relative velocity.
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onCollisionStay(const Collision&) {}
  virtual void onCollisionExit(const Collision&) {}

  // Creation order, used to run components in a stable order.
  uint64_t creationIndex() const { return creationIndex_; }
  bool started() const { return started_; }
  bool skipsPhase(Phase p) const { return (skippedPhases_ >> static_cast<int>(p)) & 1u; }
  // Attach order, which with the object's serial gives scene order.
  uint64_t attachSerial() const { return attachSerial_; }
  // The record of this component's concrete class, for look-ups by type.
  ComponentClass& componentClass() const {
    if (!class_) class_ = &ComponentClass::of(*this);
    return *class_;
  }

 private:
  friend class Engine;
  friend class Object;
  void skipPhase(Phase p) { skippedPhases_ |= 1u << static_cast<int>(p); }
  void scheduleCall(std::function<void()> fn, float delay, float rate, uintptr_t key);
  void cancelCalls(uintptr_t key);
  bool hasCalls(uintptr_t key) const;
  template <class M>
  static uintptr_t memberKey(M method) {
    // A stable key per member function: hash its bytes.
    uintptr_t h = 1469598103934665603ull;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&method);
    for (size_t i = 0; i < sizeof(M); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h | 1u;
  }

  Object* object_ = nullptr;
  mutable ComponentClass* class_ = nullptr;
  uint64_t creationIndex_ = 0;
  uint64_t attachSerial_ = 0;
  uint32_t skippedPhases_ = 0;
  bool enabled_ = true;
  bool created_ = false;      // onCreate ran
  bool enabledLive_ = false;  // onEnable ran without a matching onDisable
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyed_ = false;
};

// The component as a T, or null: a type look-up with no dynamic_cast once the class has been asked about T.
template <class T>
T* componentAs(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>)
    return c->componentClass().is(typeQueryId<T>(), *c) ? static_cast<T*>(c) : nullptr;
  else
    return dynamic_cast<T*>(c);
}

}  // namespace platform
