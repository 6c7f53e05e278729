#pragma once
// Colliders: the shapes bodies collide with. A collider on an object with a rigid body, or below
// one (without a closer body), is part of that body's shape; any other collider is static. A
// trigger reports overlaps (onTrigger*) and never pushes anything.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/bounds.h"
#include "platform/math/vector.h"

namespace platform {

using Json = nlohmann::json;
template <class T>
class TypeBuilder;
class RigidBody;
class PhysicsWorld;
struct ColliderState;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool on);
  // Coulomb friction coefficient and restitution (0 = no bounce, 1 = elastic).
  float friction() const { return friction_; }
  void setFriction(float f);
  float bounciness() const { return bounciness_; }
  void setBounciness(float b);

  // The body this collider is part of, or null for a static collider.
  RigidBody* attachedRigidbody() const;
  // World bounds of the shape (zero-size at the object's position when not in a world).
  Bounds bounds() const;
  // Closest point on the shape to a world point (the point itself when inside).
  Vec3 closestPoint(Vec3 worldPoint) const;

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Registers the fields every collider shares (isTrigger, friction, bounciness).
  template <class T>
  static void registerCommon(TypeBuilder<T>& r);

  // Internal to the physics world.
  ColliderState* state() const { return state_.get(); }
  // Marks the shape as changed; the world rebuilds it before the next step or query.
  void dirtyShape();
  uint32_t id() const { return id_; }

 protected:
  PhysicsWorld* world() const;
  bool isTrigger_ = false;
  float friction_ = 0.6f;  // coefficient, no unit
  float bounciness_ = 0;   // restitution, 0 (none) .. 1 (fully elastic)

 private:
  friend class PhysicsWorld;
  std::unique_ptr<ColliderState> state_;
  uint32_t id_;
};

class BoxCollider : public Collider {
 public:
  Vec3 size() const { return size_; }
  void setSize(Vec3 s) {
    size_ = s;
    dirtyShape();
  }
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c) {
    center_ = c;
    dirtyShape();
  }
  static void registerFields(TypeBuilder<BoxCollider>& r);

 private:
  Vec3 size_{1, 1, 1};  // m, local (before the object's scale)
  Vec3 center_{};       // m, local
};

class SphereCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r) {
    radius_ = r;
    dirtyShape();
  }
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c) {
    center_ = c;
    dirtyShape();
  }
  static void registerFields(TypeBuilder<SphereCollider>& r);

 private:
  float radius_ = 0.5f;  // m
  Vec3 center_{};        // m, local
};

class CapsuleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void setRadius(float r) {
    radius_ = r;
    dirtyShape();
  }
  // Total height including both caps.
  float height() const { return height_; }
  void setHeight(float h) {
    height_ = h;
    dirtyShape();
  }
  // Axis of the capsule: 0 x, 1 y, 2 z.
  int direction() const { return direction_; }
  void setDirection(int d) {
    direction_ = d < 0 || d > 2 ? 1 : d;
    dirtyShape();
  }
  Vec3 center() const { return center_; }
  void setCenter(Vec3 c) {
    center_ = c;
    dirtyShape();
  }
  static void registerFields(TypeBuilder<CapsuleCollider>& r);

 private:
  float radius_ = 0.5f;  // m
  float height_ = 2;     // m, end to end
  int direction_ = 1;
  Vec3 center_{};  // m, local
};

// The shape of a mesh collider: a primitive by name (box, sphere, cylinder, capsule, plane, ramp),
// a height field, or triangles given in code. In scene files: "mesh": "ramp" or
// "mesh": {"heights": [[h00, h01, ...], [h10, ...]], "cellSize": 2}. Height rows run along z,
// columns along x, the grid starts at the object's origin.
struct MeshShape {
  std::string primitive;                    // empty for height fields and triangle lists
  std::vector<std::vector<float>> heights;  // rows of heights (m)
  float cellSize = 1;                       // m between height samples
  std::vector<Vec3> vertices;
  std::vector<int> triangles;  // three indices per triangle
  bool empty() const { return primitive.empty() && heights.empty() && triangles.empty(); }
  static bool fromJson(const Json& j, MeshShape& out, std::string& error);
  static MeshShape heightField(std::vector<std::vector<float>> heights, float cellSize);
  static MeshShape triangleList(std::vector<Vec3> vertices, std::vector<int> triangles);
};

class MeshCollider : public Collider {
 public:
  const MeshShape& mesh() const { return mesh_; }
  void setMesh(MeshShape m) {
    mesh_ = std::move(m);
    dirtyShape();
  }
  // A convex collider uses the hull of the mesh; it may sit on a moving body. Non-convex meshes
  // and height fields are for static ground.
  bool convex() const { return convex_; }
  void setConvex(bool c) {
    convex_ = c;
    dirtyShape();
  }
  static void registerFields(TypeBuilder<MeshCollider>& r);

 private:
  MeshShape mesh_;
  bool convex_ = false;
};

}  // namespace platform
