/*
 * Connects collider components to the physics world, registers their fields and parses mesh
 * shapes. Enabling adds a collider to its engine's world; disabling and destroying both remove it.
 * Changes of shape or trigger state pass through dirtyShape, which sets a flag and tells the world
 * if the collider is registered, while friction and bounciness go straight to the collider's own
 * Bullet object. World bounds come from that object or from the collider's child shape in its
 * body's compound.
 */
#include "platform/physics/colliders.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/physics/bullet_state.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"

namespace platform {

namespace {
// Atomic, so colliders created on different threads get different ids. Counting starts at 1, which
// leaves 0 unused until the counter wraps.
std::atomic<uint32_t> nextColliderId{1};
}

Collider::Collider() : state_(std::make_unique<ColliderState>()), id_(nextColliderId++) {}
Collider::~Collider() {
  // Ignored pairs are listed on both sides; without this the other colliders would keep a dangling
  // pointer.
  for (Collider* other : state_->ignored) std::erase(other->state_->ignored, this);
}

PhysicsWorld* Collider::world() const { return PhysicsWorld::of(engine()); }

void Collider::setIsTrigger(bool on) {
  if (on == isTrigger_) return;
  isTrigger_ = on;
  dirtyShape();
}

void Collider::setFriction(float f) {
  // NaN and infinity leave the old value in place, while a negative coefficient becomes 0. There
  // is no upper limit.
  if (!std::isfinite(f)) return;
  friction_ = std::max(0.0f, f);
  // A collider without an object of its own just stores the value.
  if (state_->object) state_->object->setFriction(friction_);
}

void Collider::setBounciness(float b) {
  if (!std::isfinite(b)) return;
  bounciness_ = std::clamp(b, 0.0f, 1.0f);
  if (state_->object) state_->object->setRestitution(bounciness_);
}

// The owner counts only while the collider takes part in the simulation; otherwise the answer is
// null, as for a static collider.
RigidBody* Collider::attachedRigidbody() const { return state_->live ? state_->owner : nullptr; }

void Collider::dirtyShape() {
  // Set even when unregistered, so the shape counts as outdated once the collider joins a world.
  state_->shapeDirty = true;
  if (state_->registered)
    if (PhysicsWorld* w = world()) w->colliderChanged(*this);
}

void Collider::onCreate() {}

void Collider::onEnable() {
  if (PhysicsWorld* w = world()) w->add(*this);
}

void Collider::onDisable() {
  if (PhysicsWorld* w = world()) w->remove(*this);
}

void Collider::onDestroy() {
  if (PhysicsWorld* w = world()) w->remove(*this);
}

Bounds Collider::bounds() const {
  Bounds b{transform().position(), {}};
  PhysicsWorld* w = world();
  if (!w || !state_->live) return b;
  // Keep this ahead of the reads below, so they see the world's state after syncing.
  w->sync();
  btVector3 lo, hi;
  if (state_->object && state_->inWorld) {
    state_->object->getCollisionShape()->getAabb(state_->object->getWorldTransform(), lo, hi);
  } else if (state_->owner && state_->owner->state()->body) {
    BodyState& bs = *state_->owner->state();
    // The position in children is also the child index in the compound. If this collider isn't
    // listed, the zero-size fallback is returned.
    int index = -1;
    for (size_t i = 0; i < bs.children.size(); ++i)
      if (bs.children[i] == this) index = static_cast<int>(i);
    if (index < 0) return b;
    // The child's transform is relative to the body, so the body's own transform has to be applied
    // on top to reach world space.
    btTransform t = bs.body->getWorldTransform() * bs.compound->getChildTransform(index);
    bs.compound->getChildShape(index)->getAabb(t, lo, hi);
  } else {
    return b;
  }
  // Corners at 1 and 4 on an axis give a centre of 2.5 and an extent of 1.5.
  b.center = fromBt((lo + hi) * 0.5f);
  b.extents = fromBt((hi - lo) * 0.5f);
  return b;
}

Vec3 Collider::closestPoint(Vec3 p) const {
  // Good enough for the game's uses (distance checks): the closest point of the world bounds.
  Bounds b = bounds();
  Vec3 lo = b.min(), hi = b.max();
  // Axes already within range stay as they are: in a box from 0 to 2, the point (3, 1, -1) gives
  // (2, 1, 0).
  return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

// A template because each builder is typed to its own collider class. Its body is here, so other
// source files can't instantiate it.
template <class T>
void Collider::registerCommon(TypeBuilder<T>& r) {
  r.field("isTrigger", &Collider::isTrigger_);
  r.field("friction", &Collider::friction_);
  r.field("bounciness", &Collider::bounciness_);
}

void BoxCollider::registerFields(TypeBuilder<BoxCollider>& r) {
  registerCommon(r);
  r.field("size", &BoxCollider::size_);
  r.field("center", &BoxCollider::center_);
}

void SphereCollider::registerFields(TypeBuilder<SphereCollider>& r) {
  registerCommon(r);
  r.field("radius", &SphereCollider::radius_);
  r.field("center", &SphereCollider::center_);
}

void CapsuleCollider::registerFields(TypeBuilder<CapsuleCollider>& r) {
  registerCommon(r);
  r.field("radius", &CapsuleCollider::radius_);
  r.field("height", &CapsuleCollider::height_);
  r.field("direction", &CapsuleCollider::direction_);
  r.field("center", &CapsuleCollider::center_);
  // setDirection turns a bad axis into 1, but a registered field is written without it, so a bad
  // value is reported here instead.
  r.validate([](const CapsuleCollider& c, std::string& e) {
    if (c.direction_ < 0 || c.direction_ > 2) {
      e = "direction: expected 0 (x), 1 (y) or 2 (z)";
      return false;
    }
    return true;
  });
}

void MeshCollider::registerFields(TypeBuilder<MeshCollider>& r) {
  registerCommon(r);
  r.field("mesh", &MeshCollider::mesh_);
  r.field("convex", &MeshCollider::convex_);
}

// ------------------------------------------------------------------ mesh shapes

bool MeshShape::fromJson(const Json& j, MeshShape& out, std::string& error) {
  // Cleared up front, so nothing of an earlier shape remains. After a failure out may hold some of
  // the rows; use it only when true is returned.
  out = MeshShape{};
  if (j.is_string()) {
    static const char* kNames[] = {"box", "cube", "sphere", "cylinder", "capsule", "plane", "ramp"};
    std::string n = j.get<std::string>();
    for (const char* k : kNames)
      if (n == k) {
        out.primitive = n;
        return true;
      }
    // An empty name is accepted and leaves the shape empty.
    if (n.empty()) return true;
    error = "unknown mesh '" + n + "' (expected box, sphere, cylinder, capsule, plane, ramp or a height field)";
    return false;
  }
  if (!j.is_object() || !j.contains("heights")) {
    error = "expected a primitive name or {\"heights\": [[...]], \"cellSize\": s}, found " + jsonKind(j);
    return false;
  }
  // Unknown keys are refused, so a misspelt "cellSize" gives an error instead of silently leaving
  // the default of 1.
  for (auto& [k, v] : j.items())
    if (k != "heights" && k != "cellSize") {
      error = "unknown field '" + k + "' of a height field";
      return false;
    }
  const Json& rows = j["heights"];
  if (!rows.is_array() || rows.size() < 2) {
    error = "heights: expected at least two rows";
    return false;
  }
  size_t cols = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    const Json& row = rows[r];
    if (!row.is_array() || row.size() < 2) {
      error = "heights: row " + std::to_string(r) + " needs at least two numbers";
      return false;
    }
    // Row 0 fixes the width that each later row must match.
    if (r == 0) cols = row.size();
    if (row.size() != cols) {
      error = "heights: row " + std::to_string(r) + " has a different length";
      return false;
    }
    std::vector<float> line;
    line.reserve(cols);
    for (const Json& h : row) {
      if (!h.is_number() || !std::isfinite(h.get<double>())) {
        error = "heights: row " + std::to_string(r) + " holds a non-number";
        return false;
      }
      line.push_back(static_cast<float>(h.get<double>()));
    }
    out.heights.push_back(std::move(line));
  }
  if (j.contains("cellSize")) {
    const Json& c = j["cellSize"];
    // Written as !(x > 0) so that NaN, for which comparisons are false, is refused too.
    if (!c.is_number() || !(c.get<double>() > 0) || !std::isfinite(c.get<double>())) {
      error = "cellSize: expected a positive number";
      return false;
    }
    out.cellSize = static_cast<float>(c.get<double>());
  }
  return true;
}

// Rows aren't checked here; buildHeightField evens them out when the shape is built. A cell size
// that is zero, negative or NaN becomes 1.
MeshShape MeshShape::heightField(std::vector<std::vector<float>> heights, float cellSize) {
  MeshShape m;
  m.heights = std::move(heights);
  m.cellSize = cellSize > 0 ? cellSize : 1;
  return m;
}

// Indices are taken as given and checked against the vertex count only when a non-convex shape is
// built.
MeshShape MeshShape::triangleList(std::vector<Vec3> vertices, std::vector<int> triangles) {
  MeshShape m;
  m.vertices = std::move(vertices);
  m.triangles = std::move(triangles);
  return m;
}

SKIDLINE_REGISTER(BoxCollider, "BoxCollider") { BoxCollider::registerFields(r); }
SKIDLINE_REGISTER(SphereCollider, "SphereCollider") { SphereCollider::registerFields(r); }
SKIDLINE_REGISTER(CapsuleCollider, "CapsuleCollider") { CapsuleCollider::registerFields(r); }
SKIDLINE_REGISTER(MeshCollider, "MeshCollider") { MeshCollider::registerFields(r); }

}  // namespace platform
