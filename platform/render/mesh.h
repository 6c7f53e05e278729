#pragma once
// Triangle meshes: the built-in primitives and meshes built in code from vertex arrays.
// Every change bumps a version so the renderer re-uploads the mesh before drawing it.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/math/vector.h"

namespace platform {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }

  // Empties every array.
  void clear();
  void setVertices(std::vector<Vec3> v);
  void setNormals(std::vector<Vec3> n);
  void setTangents(std::vector<Vec4> t);
  void setColors(std::vector<Color> c);
  void setUv(std::vector<Vec2> uv);
  // Three vertex indices per triangle; triangles naming a missing vertex are not drawn.
  void setTriangles(std::vector<int> t);

  // For meshes rebuilt often: the arrays to refill in place, keeping their storage (no allocation
  // once they are large enough). Call editDone() after filling.
  struct Arrays {
    std::vector<Vec3>& vertices;
    std::vector<Vec3>& normals;
    std::vector<Vec4>& tangents;
    std::vector<Color>& colors;
    std::vector<Vec2>& uv;
    std::vector<int>& triangles;
  };
  Arrays edit() { return {vertices_, normals_, tangents_, colors_, uv_, triangles_}; }
  void editDone() {
    recalculateBounds();
    changed();
  }
  // The same, with the bounds the caller gathered while filling: growBounds over every vertex in
  // order, starting from the first (spares a second pass over the vertices).
  void editDone(Vec3 lo, Vec3 hi) {
    setBounds(lo, hi);
    changed();
  }
  static void growBounds(Vec3& lo, Vec3& hi, Vec3 v) {
    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
  }

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  const std::vector<Vec4>& tangents() const { return tangents_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<Vec2>& uv() const { return uv_; }
  const std::vector<int>& triangles() const { return triangles_; }
  size_t vertexCount() const { return vertices_.size(); }

  // Smooth normals from the triangles (area weighted).
  void recalculateNormals();
  void recalculateBounds();
  const Bounds& bounds() const { return bounds_; }

  uint64_t version() const { return version_; }

  // The built-in primitives, each one shared mesh (copy it before editing):
  // box (1 m cube), sphere (0.5 m radius), cylinder (2 m tall, 0.5 m radius), capsule (2 m, 0.5 m),
  // plane (10 x 10 m, facing up), ramp (1 m wedge rising towards +z). Null for an unknown name.
  static std::shared_ptr<Mesh> primitive(const std::string& name);
  static const std::vector<std::string>& primitiveNames();

 private:
  void changed();
  void setBounds(Vec3 lo, Vec3 hi) {
    bounds_.center = (lo + hi) * 0.5f;
    bounds_.extents = (hi - lo) * 0.5f;
  }
  std::string name_;
  std::vector<Vec3> vertices_;
  std::vector<Vec3> normals_;
  std::vector<Vec4> tangents_;
  std::vector<Color> colors_;
  std::vector<Vec2> uv_;
  std::vector<int> triangles_;
  Bounds bounds_;
  uint64_t version_ = 1;
};

// A mesh field of a component: a primitive name in scene files, any mesh in code.
class MeshHandle {
 public:
  MeshHandle() = default;
  MeshHandle(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}
  Mesh* get() const { return mesh_.get(); }
  Mesh* operator->() const { return mesh_.get(); }
  Mesh& operator*() const { return *mesh_; }
  explicit operator bool() const { return mesh_ != nullptr; }
  const std::shared_ptr<Mesh>& shared() const { return mesh_; }
  // "" or null: no mesh; a primitive name; a height field {"heights": [[...]], "cellSize": s} laid
  // out like the height-field collider; anything else is an error naming the choices.
  static bool fromJson(const nlohmann::json& j, MeshHandle& out, std::string& error);

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace platform
