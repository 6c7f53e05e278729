/*
 * Stores mesh arrays, generates the built-in primitive shapes and turns scene JSON into mesh
 * handles. MeshHandle::fromJson picks the route: a string goes to Mesh::primitive, an object to
 * the height-field, model-part or vertex-array reader. Primitives are assembled in a Builder,
 * which fixes triangle winding from the normals, and are cached by name. The JSON readers write
 * the handle last, so a false return leaves it untouched. The winding convention is that cross(b -
 * a, c - a) points out of the front of triangle a, b, c.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/math/mathf.h"
#include "platform/render/model.h"

namespace platform {

// The setters, clear() and recalculateNormals() end here, so a remembered version_ that no longer
// matches means the arrays were set again.
void Mesh::changed() { ++version_; }

void Mesh::clear() {
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  colors_.clear();
  uv_.clear();
  triangles_.clear();
  bounds_ = {};
  changed();
}

// Bounds follow the vertices here. The other arrays stay as they are and have to be set again if
// the vertex count changes.
void Mesh::setVertices(std::vector<Vec3> v) {
  vertices_ = std::move(v);
  recalculateBounds();
  changed();
}
void Mesh::setNormals(std::vector<Vec3> n) {
  normals_ = std::move(n);
  changed();
}
void Mesh::setTangents(std::vector<Vec4> t) {
  tangents_ = std::move(t);
  changed();
}
void Mesh::setColors(std::vector<Color> c) {
  colors_ = std::move(c);
  changed();
}
void Mesh::setUv(std::vector<Vec2> uv) {
  uv_ = std::move(uv);
  changed();
}
void Mesh::setTriangles(std::vector<int> t) {
  triangles_ = std::move(t);
  changed();
}

void Mesh::recalculateNormals() {
  std::vector<Vec3> n(vertices_.size());
  const int count = static_cast<int>(vertices_.size());
  // Testing i + 2 ignores one or two leftover indices and, unlike size() - 2, cannot wrap around
  // on an empty list.
  for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
    int a = triangles_[i], b = triangles_[i + 1], c = triangles_[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    // Clockwise triangles (seen from the front) give a cross product pointing to the viewer.
    Vec3 f = cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
    // The cross product is twice the triangle's area long, so adding it unscaled lets large
    // triangles weigh more in a shared normal. A right triangle with legs of 1 adds length 1, one
    // with legs of 2 adds 4.
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (auto& v : n) v = v.normalized();
  normals_ = std::move(n);
  changed();
}

void Mesh::recalculateBounds() {
  if (vertices_.empty()) {
    bounds_ = {};
    return;
  }
  Vec3 lo = vertices_[0], hi = vertices_[0];
  for (const Vec3& v : vertices_) growBounds(lo, hi, v);
  setBounds(lo, hi);
}

namespace {

// Collects vertices and turns every triangle so it is clockwise seen from outside (along its normals).
struct Builder {
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> t;
  int add(Vec3 p, Vec3 normal, Vec2 texcoord) {
    v.push_back(p);
    n.push_back(normal.normalized());
    uv.push_back(texcoord);
    return static_cast<int>(v.size()) - 1;
  }
  // The summed corner normals say which way is outside. If the face's cross product points against
  // them, swapping b and c reverses the winding, so shape code can pass corners in either order.
  void tri(int a, int b, int c) {
    Vec3 f = cross(v[b] - v[a], v[c] - v[a]);
    if (dot(f, n[a] + n[b] + n[c]) < 0) std::swap(b, c);
    t.insert(t.end(), {a, b, c});
  }
  void quad(int a, int b, int c, int d) {
    tri(a, b, c);
    tri(a, c, d);
  }
  std::shared_ptr<Mesh> build(const std::string& name) {
    auto m = std::make_shared<Mesh>(name);
    m->setVertices(std::move(v));
    m->setNormals(std::move(n));
    m->setUv(std::move(uv));
    m->setTriangles(std::move(t));
    // v was moved into the mesh above, so the count comes from the mesh. The arrays are given away
    // here, so a Builder makes one mesh.
    std::vector<Vec4> tangents(m->vertexCount(), Vec4(1, 0, 0, 1));
    m->setTangents(std::move(tangents));
    return m;
  }
};

// axisU and axisV are half-extents, from the centre to the edges: centre (0.5, 0, 0) with axes (0,
// 0, 0.5) and (0, 0.5, 0) spans -0.5 to 0.5 in y and z.
void addFace(Builder& b, Vec3 center, Vec3 axisU, Vec3 axisV, Vec3 normal) {
  int a = b.add(center - axisU - axisV, normal, {0, 0});
  int c = b.add(center + axisU - axisV, normal, {1, 0});
  int d = b.add(center + axisU + axisV, normal, {1, 1});
  int e = b.add(center - axisU + axisV, normal, {0, 1});
  b.quad(a, c, d, e);
}

std::shared_ptr<Mesh> makeBox() {
  Builder b;
  const float h = 0.5f;
  addFace(b, {h, 0, 0}, {0, 0, h}, {0, h, 0}, {1, 0, 0});
  addFace(b, {-h, 0, 0}, {0, 0, h}, {0, h, 0}, {-1, 0, 0});
  addFace(b, {0, h, 0}, {h, 0, 0}, {0, 0, h}, {0, 1, 0});
  addFace(b, {0, -h, 0}, {h, 0, 0}, {0, 0, h}, {0, -1, 0});
  addFace(b, {0, 0, h}, {h, 0, 0}, {0, h, 0}, {0, 0, 1});
  addFace(b, {0, 0, -h}, {h, 0, 0}, {0, h, 0}, {0, 0, -1});
  return b.build("box");
}

// A surface of revolution about y from a profile of (radius, height) points with normals.
void lathe(Builder& b, const std::vector<Vec2>& profile, const std::vector<Vec2>& normals, int sides) {
  int rows = static_cast<int>(profile.size());
  int base = static_cast<int>(b.v.size());
  // s runs to sides inclusive: the last column repeats the first position with u = 1, so the
  // texture closes at the seam instead of running backwards. Dividing by rows - 1 needs a profile
  // of at least two rows.
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s <= sides; ++s) {
      float a = 2 * kPi * s / sides;
      float ca = std::cos(a), sa = std::sin(a);
      Vec3 p{profile[r].x * ca, profile[r].y, profile[r].x * sa};
      Vec3 nn{normals[r].x * ca, normals[r].y, normals[r].x * sa};
      b.add(p, nn, {static_cast<float>(s) / sides, static_cast<float>(r) / (rows - 1)});
    }
  for (int r = 0; r + 1 < rows; ++r)
    for (int s = 0; s < sides; ++s) {
      // Each row has sides + 1 vertices. With 24 sides and base 0, r = 1 and s = 2 give i0 = 27,
      // i1 = 28 and, in the next row, i2 = 52, i3 = 53.
      int i0 = base + r * (sides + 1) + s, i1 = i0 + 1, i2 = i0 + sides + 1, i3 = i2 + 1;
      // At a pole the whole row collapses to a point, so the triangle with two corners in that row
      // has no area and is left out. The threshold is there because the cosine of a float quarter
      // turn is not exactly 0.
      if (profile[r].x > 1e-6f || profile[r + 1].x > 1e-6f) {
        if (profile[r].x > 1e-6f) b.tri(i0, i1, i3);
        if (profile[r + 1].x > 1e-6f) b.tri(i0, i3, i2);
      }
    }
}

// The rim gets its own vertices with the cap's vertical normal instead of sharing the side's,
// which keeps the edge of a cylinder sharp in the lighting.
void addCap(Builder& b, float y, float radius, float normalY, int sides) {
  int center = b.add({0, y, 0}, {0, normalY, 0}, {0.5f, 0.5f});
  int first = static_cast<int>(b.v.size());
  for (int s = 0; s <= sides; ++s) {
    float a = 2 * kPi * s / sides;
    b.add({radius * std::cos(a), y, radius * std::sin(a)}, {0, normalY, 0},
          {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < sides; ++s) b.tri(center, first + s, first + s + 1);
}

std::shared_ptr<Mesh> makeSphere() {
  Builder b;
  std::vector<Vec2> prof, nrm;
  const int rings = 16;
  for (int r = 0; r <= rings; ++r) {
    // phi climbs from the bottom pole to the top in 16 steps, giving 17 rows. A point on the unit
    // circle is its own normal, so d serves as the normal and, halved, as the profile.
    float phi = -kPi / 2 + kPi * r / rings;
    Vec2 d{std::cos(phi), std::sin(phi)};
    prof.push_back(d * 0.5f);
    nrm.push_back(d);
  }
  lathe(b, prof, nrm, 24);
  return b.build("sphere");
}

std::shared_ptr<Mesh> makeCylinder() {
  Builder b;
  lathe(b, {{0.5f, -1}, {0.5f, 1}}, {{1, 0}, {1, 0}}, 24);
  addCap(b, 1, 0.5f, 1, 24);
  addCap(b, -1, 0.5f, -1, 24);
  return b.build("cylinder");
}

std::shared_ptr<Mesh> makeCapsule() {
  Builder b;
  std::vector<Vec2> prof, nrm;
  const int half = 8;
  for (int r = 0; r <= half; ++r) {  // lower hemisphere, centre at y = -0.5
    float phi = -kPi / 2 + (kPi / 2) * r / half;
    Vec2 d{std::cos(phi), std::sin(phi)};
    prof.push_back(Vec2{d.x * 0.5f, d.y * 0.5f - 0.5f});
    nrm.push_back(d);
  }
  // Starting again at phi = 0 puts the widest row in twice, at y = -0.5 and y = 0.5. lathe joins
  // these two rows into the straight side, and the total height is 2.
  for (int r = 0; r <= half; ++r) {  // upper hemisphere, centre at y = +0.5
    float phi = (kPi / 2) * r / half;
    Vec2 d{std::cos(phi), std::sin(phi)};
    prof.push_back(Vec2{d.x * 0.5f, d.y * 0.5f + 0.5f});
    nrm.push_back(d);
  }
  lathe(b, prof, nrm, 24);
  return b.build("capsule");
}

std::shared_ptr<Mesh> makePlane() {
  Builder b;
  const int cells = 10;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x)
      b.add({x - 5.0f, 0, z - 5.0f}, {0, 1, 0}, {static_cast<float>(x) / cells, static_cast<float>(z) / cells});
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      int i = z * (cells + 1) + x;
      // The next row starts cells + 1 = 11 indices later, so for i = 0 the corners are 0, 1, 12,
      // 11.
      b.quad(i, i + 1, i + cells + 2, i + cells + 1);
    }
  return b.build("plane");
}

std::shared_ptr<Mesh> makeRamp() {
  // A wedge in the unit cube: flat bottom, vertical back at +z, slope rising from -z to +z.
  Builder b;
  const float h = 0.5f;
  addFace(b, {0, -h, 0}, {h, 0, 0}, {0, 0, h}, {0, -1, 0});
  addFace(b, {0, 0, h}, {h, 0, 0}, {0, h, 0}, {0, 0, 1});
  Vec3 slopeN = Vec3{0, 1, -1}.normalized();
  addFace(b, {0, 0, 0}, {h, 0, 0}, {0, h, h}, slopeN);
  for (float side : {-h, h}) {
    Vec3 nn{side > 0 ? 1.0f : -1.0f, 0, 0};
    int a = b.add({side, -h, -h}, nn, {0, 0});
    int c = b.add({side, -h, h}, nn, {1, 0});
    int d = b.add({side, h, h}, nn, {1, 1});
    b.tri(a, c, d);
  }
  return b.build("ramp");
}

}  // namespace

// Has to match the branches in primitive(); the error text in MeshHandle::fromJson repeats the
// names too.
const std::vector<std::string>& Mesh::primitiveNames() {
  static const std::vector<std::string> names{"box", "sphere", "cylinder", "capsule", "plane", "ramp"};
  return names;
}

std::shared_ptr<Mesh> Mesh::primitive(const std::string& name) {
  // One mesh per name is shared by all who ask for it, so editing a returned primitive changes it
  // for its other users. An unknown name returns before the cache is written.
  static std::map<std::string, std::shared_ptr<Mesh>> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  std::shared_ptr<Mesh> m;
  if (name == "box")
    m = makeBox();
  else if (name == "sphere")
    m = makeSphere();
  else if (name == "cylinder")
    m = makeCylinder();
  else if (name == "capsule")
    m = makeCapsule();
  else if (name == "plane")
    m = makePlane();
  else if (name == "ramp")
    m = makeRamp();
  else
    return nullptr;
  cache[name] = m;
  return m;
}

namespace {

// The same grid as a height-field collider: rows run along z, columns along x, from the object's
// origin, one texture repeat per cell.
bool heightFieldFromJson(const nlohmann::json& j, MeshHandle& out, std::string& error) {
  // Unknown keys are errors, so a misspelt cellSize is reported instead of quietly leaving the
  // default of 1.
  for (auto& [k, v] : j.items())
    if (k != "heights" && k != "cellSize") {
      error = "unknown height-field key '" + k + "' (heights, cellSize)";
      return false;
    }
  float cell = 1;
  if (j.contains("cellSize")) {
    const auto& c = j["cellSize"];
    if (!c.is_number() || !(c.get<double>() > 0) || c.get<double>() > 1e6) {
      error = "cellSize: expected a positive number";
      return false;
    }
    cell = c.get<float>();
  }
  const auto& rows = j["heights"];
  if (!rows.is_array() || rows.size() < 2 || !rows[0].is_array() || rows[0].size() < 2) {
    error = "heights: expected at least 2 rows of at least 2 numbers";
    return false;
  }
  const size_t nr = rows.size(), nc = rows[0].size();
  if (nr * nc > 1000000) {
    error = "heights: more than a million points";
    return false;
  }
  std::vector<float> h(nr * nc);
  for (size_t r = 0; r < nr; ++r) {
    if (!rows[r].is_array() || rows[r].size() != nc) {
      error = "heights: row " + std::to_string(r) + " must hold " + std::to_string(nc) + " numbers";
      return false;
    }
    for (size_t c = 0; c < nc; ++c) {
      const auto& v = rows[r][c];
      if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 1e6) {
        error = "heights: row " + std::to_string(r) + ", entry " + std::to_string(c) + " is not a height";
        return false;
      }
      h[r * nc + c] = v.get<float>();
    }
  }
  // Clamps to the nearest edge sample, so the slope code below can ask for neighbours outside the
  // grid.
  auto at = [&](long r, long c) {
    r = std::clamp<long>(r, 0, static_cast<long>(nr) - 1);
    c = std::clamp<long>(c, 0, static_cast<long>(nc) - 1);
    return h[static_cast<size_t>(r) * nc + static_cast<size_t>(c)];
  };
  std::vector<Vec3> vertices, normals;
  std::vector<Vec2> uv;
  vertices.reserve(nr * nc);
  for (size_t r = 0; r < nr; ++r)
    for (size_t c = 0; c < nc; ++c) {
      long lr = static_cast<long>(r), lc = static_cast<long>(c);
      vertices.push_back({c * cell, at(lr, lc), r * cell});
      // Height change per cell: over 2 cells inside the grid, over 1 at its edges. Heights 0, 1, 4
      // along a row give 1, 2 and 3. The minimum of 2 rows and 2 columns keeps the divisor above
      // 0.
      float dx = (at(lr, lc + 1) - at(lr, lc - 1)) / ((lc + 1 < static_cast<long>(nc) ? 1 : 0) + (lc > 0 ? 1 : 0));
      float dz = (at(lr + 1, lc) - at(lr - 1, lc)) / ((lr + 1 < static_cast<long>(nr) ? 1 : 0) + (lr > 0 ? 1 : 0));
      // The normal of the slope is (-dx / cell, 1, -dz / cell); multiplying it by cell saves the
      // divisions, and normalized() removes the factor.
      normals.push_back(Vec3{-dx, cell, -dz}.normalized());
      uv.push_back({static_cast<float>(c), static_cast<float>(r)});
    }
  std::vector<int> triangles;
  triangles.reserve((nr - 1) * (nc - 1) * 6);
  for (size_t r = 0; r + 1 < nr; ++r)
    for (size_t c = 0; c + 1 < nc; ++c) {
      // a and b are neighbours in row r, d and e the same columns in the next row. With 4 columns,
      // r = 1 and c = 2 give 6, 7, 10, 11. Both triangles below are ordered to face up.
      int a = static_cast<int>(r * nc + c), b = a + 1, d = a + static_cast<int>(nc), e = d + 1;
      triangles.insert(triangles.end(), {a, d, b, b, d, e});
    }
  auto mesh = std::make_shared<Mesh>("heights");
  mesh->setVertices(std::move(vertices));
  mesh->setNormals(std::move(normals));
  mesh->setUv(std::move(uv));
  mesh->setTriangles(std::move(triangles));
  out = MeshHandle(mesh);
  return true;
}

// {"vertices": [[x, y, z], ...], "triangles": [i, ...], "uv": [[u, v], ...]}: a mesh written out
// in the scene (roads and kerbs laid along a course). Triangles are clockwise seen from the front;
// normals are worked out from them, smoothed where vertices are shared.
bool vertexArraysFromJson(const nlohmann::json& j, MeshHandle& out, std::string& error) {
  for (auto& [k, v] : j.items())
    if (k != "vertices" && k != "triangles" && k != "uv") {
      error = "unknown mesh key '" + k + "' (vertices, triangles, uv)";
      return false;
    }
  // outValues points at the first float of a vector, so the components of Vec3 and Vec2 have to be
  // consecutive floats.
  auto numbers = [&](const nlohmann::json& item, size_t n, float* outValues) {
    if (!item.is_array() || item.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (!item[i].is_number() || !std::isfinite(item[i].get<double>()) || std::fabs(item[i].get<double>()) > 1e6) return false;
      outValues[i] = item[i].get<float>();
    }
    return true;
  };
  const auto& vs = j["vertices"];
  if (!vs.is_array() || vs.size() < 3 || vs.size() > 1000000) {
    error = "vertices: expected 3 to a million points [x, y, z]";
    return false;
  }
  std::vector<Vec3> vertices(vs.size());
  for (size_t i = 0; i < vs.size(); ++i)
    if (!numbers(vs[i], 3, &vertices[i].x)) {
      error = "vertices: entry " + std::to_string(i) + " is not a point [x, y, z]";
      return false;
    }
  // A missing key becomes a null value, which fails the array test and gives the same message as a
  // malformed list.
  const auto& ts = j.contains("triangles") ? j["triangles"] : nlohmann::json();
  if (!ts.is_array() || ts.empty() || ts.size() % 3 != 0) {
    error = "triangles: expected vertex indices, three per triangle";
    return false;
  }
  std::vector<int> triangles(ts.size());
  for (size_t i = 0; i < ts.size(); ++i) {
    // The range is tested as long long before narrowing to int, so 4294967296 is refused rather
    // than wrapping to 0.
    if (!ts[i].is_number_integer() || ts[i].get<long long>() < 0 ||
        ts[i].get<long long>() >= static_cast<long long>(vertices.size())) {
      error = "triangles: entry " + std::to_string(i) + " is not one of the " + std::to_string(vertices.size()) + " vertices";
      return false;
    }
    triangles[i] = ts[i].get<int>();
  }
  std::vector<Vec2> uv;
  if (j.contains("uv")) {
    const auto& us = j["uv"];
    if (!us.is_array() || us.size() != vertices.size()) {
      error = "uv: expected one [u, v] for each of the " + std::to_string(vertices.size()) + " vertices";
      return false;
    }
    uv.resize(us.size());
    for (size_t i = 0; i < us.size(); ++i)
      if (!numbers(us[i], 2, &uv[i].x)) {
        error = "uv: entry " + std::to_string(i) + " is not a pair [u, v]";
        return false;
      }
  }
  auto mesh = std::make_shared<Mesh>("vertices");
  mesh->setVertices(std::move(vertices));
  if (!uv.empty()) mesh->setUv(std::move(uv));
  mesh->setTriangles(std::move(triangles));
  // Needs vertices and triangles in place first, since it sums triangle faces into their corners.
  mesh->recalculateNormals();
  mesh->recalculateBounds();
  out = MeshHandle(mesh);
  return true;
}

}  // namespace

// {"model": "PATH.glb", "part": k}: the k-th part of a model (the scene reader writes these).
static bool modelPartFromJson(const nlohmann::json& j, MeshHandle& out, std::string& error) {
  if (!j["model"].is_string() || !j.contains("part") || !j["part"].is_number_unsigned()) {
    error = "a model mesh is {\"model\": \"FILE.glb\", \"part\": index}";
    return false;
  }
  auto model = Model::cached(j["model"].get<std::string>(), error);
  if (!model) return false;
  auto parts = model->allParts();
  size_t k = j["part"].get<size_t>();
  if (k >= parts.size()) {
    error = "the model '" + model->file + "' has " + std::to_string(parts.size()) + " parts, not " + std::to_string(k + 1);
    return false;
  }
  out = MeshHandle(parts[k]->mesh);
  return true;
}

bool MeshHandle::fromJson(const nlohmann::json& j, MeshHandle& out, std::string& error) {
  if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
    out = MeshHandle();
    return true;
  }
  // The first key found decides: an object with both heights and vertices goes to the height-field
  // reader, which rejects vertices as unknown. The readers index their main key on a const object
  // without checking it, so they rely on contains() having passed here.
  if (j.is_object() && j.contains("heights")) return heightFieldFromJson(j, out, error);
  if (j.is_object() && j.contains("model")) return modelPartFromJson(j, out, error);
  if (j.is_object() && j.contains("vertices")) return vertexArraysFromJson(j, out, error);
  if (!j.is_string()) {
    error =
        "expected a mesh name, a height field {\"heights\": [[...]], \"cellSize\": s} or vertex arrays "
        "{\"vertices\": [...], \"triangles\": [...]}";
    return false;
  }
  auto m = Mesh::primitive(j.get<std::string>());
  if (!m) {
    error = "unknown mesh '" + j.get<std::string>() + "' (box, sphere, cylinder, capsule, plane, ramp or empty)";
    return false;
  }
  out = MeshHandle(m);
  return true;
}

}  // namespace platform
