/*
 * Holds an object's identity, flags, transform and owned components, and finds components by type
 * on it, below it or above it. The searches walk the transform tree and share one test that skips
 * components already destroyed. Active state has two parts, the object's own flag and the cached
 * result of combining it with its ancestors.
 */
#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/lifetime.h"
#include "platform/core/transform.h"

namespace platform {

class Component;
class Engine;
// Declared here because Component is still incomplete in this header. The getters below read a
// null result as "not a T".
template <class T>
T* componentAs(Component* c);

using SceneId = int;
constexpr SceneId kNoScene = -1;
constexpr SceneId kPersistentScene = 0;  // objects kept across scene loads

// Copying is ruled out by Lifetime, so the address that components and the transform hold stays
// good for the object's whole life.
class Object : public Lifetime {
 public:
  Object(Engine& engine, std::string name, SceneId scene);
  ~Object() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  // Out-of-range layers are clamped: 40 becomes 31 and -1 becomes 0. Setting the same layer again
  // returns early and counts no scene change.
  void setLayer(int layer) {
    int l = layer < 0 ? 0 : (layer > 31 ? 31 : layer);
    if (l == layer_) return;
    layer_ = l;
    Transform::countSceneChange();  // the physics world re-files the object's colliders
  }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Engine& engine() const { return *engine_; }
  SceneId scene() const { return scene_; }
  bool markedForDestruction() const { return pendingDestroy_; }
  // Creation order among the engine's objects.
  uint64_t serial() const { return serial_; }

  // Adds a component; it is created (onCreate, onEnable) at once unless its scene is still being built.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    // The typed reference is taken before the move, because c is empty afterwards; the component
    // itself does not move in memory.
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    attach(std::move(c));
    return ref;
  }
  Component& addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

  // The first match in the order of attachment wins.
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (T* t = componentAs<T>(c.get()); t && !isGone(*c)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (T* t = componentAs<T>(c.get()); t && !isGone(*c)) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    // An inactive object is passed over but its children are still visited. They fail the same
    // test, since their flag includes this one.
    if (includeInactive || activeInHierarchy_)
      if (T* t = getComponent<T>()) return t;
    for (Transform* ch : transform_.children())
      if (T* t = ch->gameObject().getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    // The search starts at this object itself and ignores active flags.
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().getComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Internal: keeps activeInHierarchy in step after re-parenting.
  void hierarchyChanged();

 private:
  // serial_, pendingDestroy_, dying_ and destroyed_ have no writer in this class; they are left to
  // the engine.
  friend class Engine;
  Component& attach(std::unique_ptr<Component> c);
  // Defined in the source file, where Component is complete.
  static bool isGone(const Component& c);
  // Appends to one shared list, which keeps the order parent first, then each child's subtree.
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (includeInactive || activeInHierarchy_)
      for (T* t : getComponents<T>()) out.push_back(t);
    for (Transform* ch : transform_.children()) ch->gameObject().collectInChildren<T>(out, includeInactive);
  }
  void refreshActive(bool parentActive);

  // Not owned; the engine must outlive the object.
  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  // Cached so that reads need no walk up the tree; refreshActive is what updates it.
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool dying_ = false;  // its destruction callbacks are running
  bool destroyed_ = false;
  SceneId scene_;
  uint64_t serial_ = 0;
  Transform transform_;
  // Declared last and so destroyed first: a component's destructor can still reach the transform
  // and the name.
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace platform
