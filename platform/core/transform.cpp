/*
 * Keeps a tree of poses in which local values are the truth and world values are a cache. World
 * setters convert their argument into the parent's frame, store it as local and mark the subtree
 * stale. The next world read runs recompute, which asks the parent for its world values and so
 * climbs until it meets an ancestor that is still fresh.
 */
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/component.h"

namespace platform {

const std::shared_ptr<char>& Transform::lifeToken() const { return owner_->lifeToken(); }

// A child already stale is skipped because everything below it is stale too. That holds since
// recompute refreshes the ancestors first, so a fresh transform never sits below a stale one.
void Transform::markStale() {
  countSceneChange();
  stale_ = true;
  for (Transform* c : children_)
    if (!c->stale_) c->markStale();
}

void Transform::recompute() const {
  if (parent_) {
    // With an unrotated parent at x = 10 and scale 2, a local x of 1 lands at 10 + 2 * 1 = 12.
    worldPosition_ = parent_->transformPoint(localPosition_);
    worldRotation_ = (parent_->rotation() * localRotation_).normalized();
    worldScale_ = scale(parent_->lossyScale(), localScale_);
  } else {
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  stale_ = false;
}

void Transform::setPosition(Vec3 p) {
  // Where the parent's world scale is zero on an axis, the local value becomes 0 and the requested
  // position cannot be reached on that axis.
  localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
  changed();
}

void Transform::setRotation(Quat q) {
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
  changed();
}

Vec3 Transform::transformPoint(Vec3 local) const { return position() + rotation() * scale(lossyScale(), local); }

namespace {
// Dividing by a zero scale yields 0, which keeps infinities and NaN from a flattened axis out of
// the stored local values.
Vec3 divideSafe(Vec3 v, Vec3 s) {
  auto d = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {d(v.x, s.x), d(v.y, s.y), d(v.z, s.z)};
}
}  // namespace

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
  return divideSafe(rotation().inverse() * (world - position()), lossyScale());
}

Vec3 Transform::transformVector(Vec3 local) const { return rotation() * scale(lossyScale(), local); }

Vec3 Transform::inverseTransformVector(Vec3 world) const { return divideSafe(rotation().inverse() * world, lossyScale()); }

void Transform::translate(Vec3 delta, Space space) {
  // A Self delta is turned by the rotation but not scaled, so its length stays in world units.
  setPosition(position() + (space == Space::Self ? rotation() * delta : delta));
}

void Transform::rotate(Vec3 e, Space space) {
  Quat q = Quat::euler(e);
  if (space == Space::Self) {
    // Multiplying on the right turns about the transform's own axes; the other branch multiplies
    // the world rotation on the left to turn about the world's axes.
    localRotation_ = (localRotation_ * q).normalized();
    changed();
  } else {
    setRotation(q * rotation());
  }
}

void Transform::rotate(Vec3 axis, float degrees, Space space) {
  Quat q = Quat::angleAxis(degrees, axis);
  if (space == Space::Self) {
    localRotation_ = (localRotation_ * q).normalized();
    changed();
  } else {
    setRotation(q * rotation());
  }
}

void Transform::rotateAround(Vec3 point, Vec3 axis, float degrees) {
  Quat q = Quat::angleAxis(degrees, axis);
  // The offset from the point is turned, then added back: around the origin, 180 degrees about y
  // takes (2, 0, 0) to (-2, 0, 0).
  setPosition(point + q * (position() - point));
  setRotation(q * rotation());
}

void Transform::lookAt(Vec3 target, Vec3 worldUp) {
  Vec3 d = target - position();
  // Closer than about 1e-6 there is no usable direction, so the rotation stays as it is.
  if (d.sqrMagnitude() < 1e-12f) return;
  setRotation(Quat::lookRotation(d, worldUp));
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->isChildOf(*this)) return;  // would make a cycle
  // The world pose must be read before parent_ changes; a stale one would otherwise be worked out
  // against the new parent.
  Vec3 p = position();
  Quat r = rotation();
  Vec3 s = lossyScale();
  if (parent_) {
    // A child is listed once: stop at it and close the gap, keeping the others' order.
    auto& sib = parent_->children_;
    if (auto it = std::find(sib.begin(), sib.end(), this); it != sib.end()) sib.erase(it);
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  markStale();
  if (worldPositionStays) {
    setPosition(p);
    setRotation(r);
    // World scale 2 under a parent of scale 4 gives a local scale of 0.5.
    localScale_ = parent_ ? divideSafe(s, parent_->lossyScale()) : s;
    markStale();
  }
  owner_->hierarchyChanged();
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

// An empty path returns this transform itself. For "A/B" the first child named A is taken and B is
// sought only there: a second A that holds a B is not tried.
Transform* Transform::find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->owner_->name() == head) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<Transform*>(cur);
}

// The walk starts at this transform, so it counts as its own child; setParent relies on the walk
// to refuse a descendant as parent.
bool Transform::isChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

size_t Transform::siblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

}  // namespace platform
