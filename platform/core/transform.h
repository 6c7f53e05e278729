#pragma once
// Position, rotation and scale of a scene object, local to its parent; world values follow the
// parent chain. A transform lives inside its object and shares its lifetime. World values are
// kept once worked out and worked out again only after this transform or one above it changed.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

class Object;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& gameObject() const { return *owner_; }
  const std::shared_ptr<char>& lifeToken() const;

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) {
    localPosition_ = p;
    changed();
  }
  void setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    changed();
  }
  void setLocalScale(Vec3 s) {
    localScale_ = s;
    changed();
  }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) {
    localRotation_ = Quat::euler(e);
    changed();
  }

  Vec3 position() const {
    refresh();
    return worldPosition_;
  }
  Quat rotation() const {
    refresh();
    return worldRotation_;
  }
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
  }
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  Vec3 lossyScale() const {
    refresh();
    return worldScale_;
  }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
  Vec3 transformVector(Vec3 local) const;
  Vec3 inverseTransformVector(Vec3 world) const;

  void translate(Vec3 delta, Space space = Space::Self);
  void rotate(Vec3 eulerDegrees, Space space = Space::Self);
  void rotate(Vec3 axis, float degrees, Space space = Space::Self);
  void rotateAround(Vec3 point, Vec3 axis, float degrees);
  void lookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
  void lookAt(const Transform& target, Vec3 worldUp = Vec3::up()) { lookAt(target.position(), worldUp); }

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
  void setParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  size_t childCount() const { return children_.size(); }
  Transform& child(size_t i) const { return *children_[i]; }
  const std::vector<Transform*>& children() const { return children_; }
  // A child by name, or a path of names joined by "/"; null when absent.
  Transform* find(std::string_view path) const;
  bool isChildOf(const Transform& other) const;
  size_t siblingIndex() const;

  // Counts moves of any transform anywhere (and changes of any object's layer): a system that
  // mirrors poses elsewhere skips its pass while the count stands still.
  static uint64_t sceneChanges() { return sceneChanges_.load(std::memory_order_relaxed); }
  static void countSceneChange() { sceneChanges_.fetch_add(1, std::memory_order_relaxed); }

 private:
  static inline std::atomic<uint64_t> sceneChanges_{0};
  friend class Engine;
  // This transform and everything below it must work their world values out again.
  void changed() {
    if (!stale_) markStale();
  }
  void markStale();
  void refresh() const {
    if (stale_) recompute();
  }
  void recompute() const;

  Object* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{};  // m, in the parent's frame
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};  // factor per axis
  // Kept world values; a stale transform's descendants are all stale too.
  mutable Vec3 worldPosition_{};
  mutable Quat worldRotation_{};
  mutable Vec3 worldScale_{1, 1, 1};
  mutable bool stale_ = true;
};

}  // namespace platform
