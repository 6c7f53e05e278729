/*
 * Turns a collider's parameters and its object's scale into a Bullet shape, the shape's offset
 * from the object's origin and a volume. buildColliderShape clears the old result, branches on the
 * collider's dynamic type, and for mesh colliders hands over to the primitive, height field or
 * triangle builder. The scale is built into the shape, so a new scale needs a rebuild. Sizes use
 * its absolute value while box, sphere and capsule centres keep its sign: mirroring moves the
 * centre without turning the size negative. A mesh that yields nothing usable leaves the shape
 * null.
 */
#include "platform/physics/collider_shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/colliders.h"
#include "platform/physics/ground_height_field.h"

namespace platform {

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 absScale(Vec3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// Bullet keeps a collision margin inside boxes and hulls; small shapes need a smaller one.
void fitMargin(btCollisionShape& shape, float smallestHalfSize) {
  // A fifth of the half size, held within 0.001 to 0.04: a half size of 0.1 gives 0.02, and from
  // 0.2 upwards the cap applies.
  shape.setMargin(std::clamp(smallestHalfSize * 0.2f, 0.001f, 0.04f));
}

std::unique_ptr<btCollisionShape> boxShape(Vec3 half) {
  // A zero size on one axis would make a box without thickness, so each half size has a floor.
  half = {std::max(half.x, 1e-4f), std::max(half.y, 1e-4f), std::max(half.z, 1e-4f)};
  auto s = std::make_unique<btBoxShape>(toBt(half));
  fitMargin(*s, std::min({half.x, half.y, half.z}));  // keeps the outer extents
  return s;
}

std::unique_ptr<btCollisionShape> capsuleShape(float radius, float height, int axis) {
  radius = std::max(radius, 1e-4f);
  // Bullet wants the length between the cap centres, so both radii come off the total: radius 0.5
  // and height 2 leave 1. A height below the diameter leaves 0, which is a sphere.
  float cylinder = std::max(height - 2 * radius, 0.0f);
  if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, cylinder);
  if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, cylinder);
  return std::make_unique<btCapsuleShape>(radius, cylinder);
}

float capsuleVolume(float r, float h) { return kPi * r * r * std::max(h - 2 * r, 0.0f) + 4.0f / 3.0f * kPi * r * r * r; }

// A wedge in the unit cube rising towards +z: the low edge at the back bottom, the high edge at the front top.
const Vec3 kRampPoints[] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f},
                            {0.5f, -0.5f, 0.5f},   {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};

// Expects s without negative parts. An unknown name matches no branch and leaves st.shape null.
void buildPrimitive(const std::string& name, bool convex, Vec3 s, ColliderState& st) {
  if (name == "box" || name == "cube") {
    st.shape = boxShape(s * 0.5f);
    st.volume = s.x * s.y * s.z;
  } else if (name == "sphere") {
    // A Bullet sphere can't be stretched, so the largest axis wins: scale (1, 2, 1) gives radius
    // 1.
    float r = 0.5f * std::max({s.x, s.y, s.z});
    st.shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
    st.volume = 4.0f / 3.0f * kPi * r * r * r;
  } else if (name == "cylinder") {
    // These are half extents: at scale 1 the cylinder is 1 across and 2 high, as tall as the
    // capsule below.
    Vec3 half{0.5f * s.x, s.y, 0.5f * s.z};
    st.shape = std::make_unique<btCylinderShape>(toBt(half));
    st.volume = kPi * half.x * half.z * 2 * half.y;
  } else if (name == "capsule") {
    float r = 0.5f * std::max(s.x, s.z);
    st.shape = capsuleShape(r, 2 * s.y, 1);
    st.volume = capsuleVolume(r, 2 * s.y);
  } else if (name == "plane") {
    // A 10 × 10 plane through the origin; a thin slab below it keeps fast bodies out.
    float t = 0.05f;
    st.shape = boxShape({5 * s.x, t, 5 * s.z});
    // Lowering the slab by its half thickness puts its top face at y = 0.
    st.offset = {0, -t, 0};
    st.volume = 100 * s.x * s.z * 2 * t;
  } else if (name == "ramp") {
    auto hull = std::make_unique<btConvexHullShape>();
    // Passing false skips the bounds update for each point, so recalcLocalAabb has to follow once
    // all are in.
    for (Vec3 p : kRampPoints) hull->addPoint(toBt(scale(p, s)), false);
    hull->recalcLocalAabb();
    fitMargin(*hull, 0.5f * std::min({s.x, s.y, s.z}));
    st.shape = std::move(hull);
    st.volume = 0.5f * s.x * s.y * s.z;
  }
  (void)convex;  // primitives are convex already
}

// Copies the samples row by row into st.heights, sample (r, c) at r * cols + c, and gives the
// shape a pointer into that vector; don't resize it while the shape lives. The offset is half the
// grid's extent: 5 columns of 2 m cells at scale 1 shift the shape by 4 m along x.
void buildHeightField(const MeshShape& m, Vec3 s, ColliderState& st) {
  int rows = static_cast<int>(m.heights.size());
  int cols = rows ? static_cast<int>(m.heights[0].size()) : 0;
  if (rows < 2 || cols < 2) return;
  st.heights.assign(static_cast<size_t>(rows) * cols, 0.0f);
  float lo = 1e30f, hi = -1e30f;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // The first row sets the width: shorter rows are filled up with 0 and longer ones cut.
      // Fields made in code reach this point without fromJson's checks.
      float h = c < static_cast<int>(m.heights[r].size()) ? m.heights[r][c] : 0.0f;
      if (!std::isfinite(h)) h = 0;
      st.heights[static_cast<size_t>(r) * cols + c] = h;
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
  // A flat field still needs some height range. The offset below uses the same widened hi, so the
  // two stay in step.
  if (hi - lo < 1e-3f) hi = lo + 1e-3f;
  auto hf = std::make_unique<GroundHeightField>(cols, rows, st.heights.data(), lo, hi);
  float cell = m.cellSize > 0 ? m.cellSize : 1;
  hf->setLocalScaling(btVector3(cell * s.x, s.y, cell * s.z));
  st.edgeInfo = std::make_unique<btTriangleInfoMap>();
  // Has to come after setLocalScaling, because the angles between neighbouring triangles are
  // measured on the scaled surface.
  btGenerateInternalEdgeInfo(hf.get(), st.edgeInfo.get());
  // Bullet centres the grid on its bounds; the game's grid starts at the object's origin.
  st.offset = {0.5f * (cols - 1) * cell * s.x, 0.5f * (lo + hi) * s.y, 0.5f * (rows - 1) * cell * s.z};
  st.volume = 0;
  st.shape = std::move(hf);
}

// The convex branch wraps a hull around the finite vertices and ignores the triangle indices; the
// other keeps the triangles as a surface without volume.
void buildTriangles(const MeshShape& m, bool convex, Vec3 s, ColliderState& st) {
  size_t n = m.vertices.size();
  if (convex) {
    auto hull = std::make_unique<btConvexHullShape>();
    for (Vec3 v : m.vertices)
      if (v.isFinite()) hull->addPoint(toBt(scale(v, s)), false);
    if (hull->getNumPoints() == 0) return;
    hull->recalcLocalAabb();
    btVector3 lo, hi;
    hull->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 d = hi - lo;
    fitMargin(*hull, 0.5f * std::min({d.x(), d.y(), d.z()}));
    // A rough estimate, half the bounding box: bounds of 2 × 1 × 1 give 1.
    st.volume = d.x() * d.y() * d.z() * 0.5f;
    st.shape = std::move(hull);
    return;
  }
  st.mesh = std::make_unique<btTriangleMesh>();
  // Leftover indices that don't fill a triple are dropped, and a bad triangle is skipped by
  // itself, so the rest of the mesh survives.
  for (size_t i = 0; i + 2 < m.triangles.size(); i += 3) {
    int a = m.triangles[i], b = m.triangles[i + 1], c = m.triangles[i + 2];
    if (a < 0 || b < 0 || c < 0 || static_cast<size_t>(a) >= n || static_cast<size_t>(b) >= n || static_cast<size_t>(c) >= n)
      continue;
    Vec3 pa = scale(m.vertices[a], s), pb = scale(m.vertices[b], s), pc = scale(m.vertices[c], s);
    if (!pa.isFinite() || !pb.isFinite() || !pc.isFinite()) continue;
    // The cross product is twice the area, so this drops triangles below about 5e-7 m².
    if (cross(pb - pa, pc - pa).sqrMagnitude() < 1e-12f) continue;  // degenerate
    st.mesh->addTriangle(toBt(pa), toBt(pb), toBt(pc), false);
  }
  if (st.mesh->getNumTriangles() == 0) {
    st.mesh.reset();
    return;
  }
  // The shape keeps a pointer to st.mesh instead of a copy, so the mesh must outlive it.
  auto bvh = std::make_unique<btBvhTriangleMeshShape>(st.mesh.get(), true, true);
  st.edgeInfo = std::make_unique<btTriangleInfoMap>();
  btGenerateInternalEdgeInfo(bvh.get(), st.edgeInfo.get());
  st.volume = 0;
  st.shape = std::move(bvh);
}

}  // namespace

void buildColliderShape(const Collider& collider, Vec3 scaleIn, ColliderState& st) {
  Vec3 s = absScale(scaleIn);
  // The shape goes first, since it may still point into the mesh, edge info and heights released
  // after it.
  st.shape.reset();
  st.mesh.reset();
  st.edgeInfo.reset();
  st.heights.clear();
  st.offset = {};
  st.volume = 0;
  st.builtScale = scaleIn;
  if (auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    Vec3 size = absScale(scale(box->size(), s));
    st.shape = boxShape(size * 0.5f);
    st.offset = scale(box->center(), scaleIn);
    st.volume = size.x * size.y * size.z;
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&collider)) {
    float r = std::fabs(sphere->radius()) * std::max({s.x, s.y, s.z});
    st.shape = std::make_unique<btSphereShape>(std::max(r, 1e-4f));
    st.offset = scale(sphere->center(), scaleIn);
    st.volume = 4.0f / 3.0f * kPi * r * r * r;
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&collider)) {
    int axis = cap->direction();
    float along = axis == 0 ? s.x : (axis == 2 ? s.z : s.y);
    // Scale along the axis stretches the height, and the larger of the other two stretches the
    // radius. With radius 0.5, height 2, axis y and scale (2, 1, 1), r is 1 and h is 2, so the
    // capsule becomes a sphere.
    float across = axis == 0 ? std::max(s.y, s.z) : (axis == 2 ? std::max(s.x, s.y) : std::max(s.x, s.z));
    float r = std::fabs(cap->radius()) * across;
    float h = std::max(std::fabs(cap->height()) * along, 2 * r);
    st.shape = capsuleShape(r, h, axis);
    st.offset = scale(cap->center(), scaleIn);
    st.volume = capsuleVolume(r, h);
  } else if (auto* mesh = dynamic_cast<const MeshCollider*>(&collider)) {
    const MeshShape& m = mesh->mesh();
    if (!m.primitive.empty())
      buildPrimitive(m.primitive, mesh->convex(), s, st);
    else if (!m.heights.empty())
      buildHeightField(m, s, st);
    else
      buildTriangles(m, mesh->convex(), s, st);
  }
  // Cleared even if st.shape stayed null, so an unusable mesh stays unmarked until dirtyShape is
  // called again.
  st.shapeDirty = false;
}

}  // namespace platform
