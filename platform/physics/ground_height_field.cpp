#include "platform/physics/ground_height_field.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr int kGroundTag = 0x5eed0001;  // the shape's user index: built here
// A ray end this close to a cell's edge (in cells) is left to Bullet, so that the cell it
// picks and the cell picked here never differ by rounding.
constexpr btScalar kEdge = 1e-3f;
// Sweeps wider than this many cells a side are left to Bullet.
constexpr int kMaxClearCells = 64;

// Bullet's ray test against one triangle (vertices in the shape's frame), in its order of
// operations. `fraction` is the nearest hit so far; returns whether this one is nearer, with
// its fraction and normal (the shape's frame).
bool triangleHit(const btVector3& v0, const btVector3& v1, const btVector3& v2, const btVector3& from, const btVector3& to,
                 unsigned flags, btScalar fraction, btScalar& hitFraction, btVector3& hitNormal) {
  const btVector3 v10 = v1 - v0;
  const btVector3 v20 = v2 - v0;
  btVector3 normal = v10.cross(v20);
  const btScalar dist = v0.dot(normal);
  btScalar distA = normal.dot(from);
  distA -= dist;
  btScalar distB = normal.dot(to);
  distB -= dist;
  if (distA * distB >= btScalar(0)) return false;  // both ends on one side
  if ((flags & btTriangleRaycastCallback::kF_FilterBackfaces) != 0 && distA <= btScalar(0)) return false;
  const btScalar along = distA / (distA - distB);
  if (!(along < fraction)) return false;
  btScalar tolerance = normal.length2();
  tolerance *= btScalar(-0.0001);
  btVector3 point;
  point.setInterpolate3(from, to, along);
  const btVector3 v0p = v0 - point;
  const btVector3 v1p = v1 - point;
  if (v0p.cross(v1p).dot(normal) < tolerance) return false;
  const btVector3 v2p = v2 - point;
  if (v1p.cross(v2p).dot(normal) < tolerance) return false;
  if (v2p.cross(v0p).dot(normal) < tolerance) return false;
  normal.normalize();
  const bool flip = (flags & btTriangleRaycastCallback::kF_KeepUnflippedNormal) == 0 && distA <= btScalar(0);
  hitNormal = flip ? -normal : normal;
  hitFraction = along;
  return true;
}

// The cell a coordinate (in cells from the grid's first corner) lies in, if it lies clearly
// inside one of `cells`.
bool clearCell(btScalar at, int cells, int& cell) {
  if (!(at >= kEdge && at < cells - kEdge)) return false;  // also false for NaN
  btScalar whole = std::floor(at);
  if (at - whole < kEdge || at - whole > 1 - kEdge) return false;
  cell = static_cast<int>(whole);
  return true;
}

}  // namespace

GroundHeightField::GroundHeightField(int columns, int rows, const float* heights, float lowest, float highest)
    : btHeightfieldTerrainShape(columns, rows, heights, lowest, highest, 1, false) {
  setUserIndex(kGroundTag);
}

const GroundHeightField* GroundHeightField::of(const btCollisionShape* shape) {
  if (!shape || shape->getShapeType() != TERRAIN_SHAPE_PROXYTYPE || shape->getUserIndex() != kGroundTag) return nullptr;
  return static_cast<const GroundHeightField*>(shape);
}

btVector3 GroundHeightField::corner(int column, int row) const {
  // As Bullet places a grid point: the grid centred on the shape's origin, heights about the
  // middle of their range, then scaled.
  const btScalar height = m_heightfieldDataFloat[row * m_heightStickWidth + column];
  btVector3 v((-m_width / btScalar(2.0)) + column, height - m_localOrigin.getY(), (-m_length / btScalar(2.0)) + row);
  v *= m_localScaling;
  return v;
}

bool GroundHeightField::rayTest(const btCollisionObject& object, const btVector3& from, const btVector3& to,
                                btCollisionWorld::RayResultCallback& result) const {
  const btTransform& placed = object.getWorldTransform();
  const btTransform toLocal = placed.inverse();
  const btVector3 a = toLocal * from;
  const btVector3 b = toLocal * to;
  // Bullet tests the two triangles of the one cell a ray stays within; rays that cross cells it
  // walks cell by cell, and those stay with it.
  const int columns = m_heightStickWidth - 1, rows = m_heightStickLength - 1;
  int x = 0, z = 0, xb = 0, zb = 0;
  if (!clearCell(a.x() / m_localScaling.x() + m_localOrigin.x(), columns, x) ||
      !clearCell(a.z() / m_localScaling.z() + m_localOrigin.z(), rows, z) ||
      !clearCell(b.x() / m_localScaling.x() + m_localOrigin.x(), columns, xb) ||
      !clearCell(b.z() / m_localScaling.z() + m_localOrigin.z(), rows, zb) || x != xb || z != zb)
    return false;
  // The cell's two triangles, split along the diagonal from (x, z + 1) to (x + 1, z).
  const btVector3 c00 = corner(x, z), c01 = corner(x, z + 1), c10 = corner(x + 1, z), c11 = corner(x + 1, z + 1);
  const btVector3* triangles[2][3] = {{&c00, &c01, &c10}, {&c10, &c01, &c11}};
  btScalar nearest = result.m_closestHitFraction;
  for (int i = 0; i < 2; ++i) {
    btScalar f;
    btVector3 n;
    if (!triangleHit(*triangles[i][0], *triangles[i][1], *triangles[i][2], a, b, result.m_flags, nearest, f, n)) continue;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = x;
    info.m_triangleIndex = z;
    btCollisionWorld::LocalRayResult hit(&object, &info, placed.getBasis() * n, f);
    nearest = result.addSingleResult(hit, true);
  }
  return true;
}

bool GroundHeightField::clearOf(const btCollisionObject& object, const btVector3& lo, const btVector3& hi,
                                btScalar clearance) const {
  // The box in the shape's frame (the box about the moved corners).
  const btTransform toLocal = object.getWorldTransform().inverse();
  btVector3 llo, lhi;
  boundsIn(toLocal, lo, hi, llo, lhi);
  // The corners of every cell under it: every triangle there lies below the highest.
  const btScalar x0 = llo.x() / m_localScaling.x() + m_localOrigin.x(), x1 = lhi.x() / m_localScaling.x() + m_localOrigin.x();
  const btScalar z0 = llo.z() / m_localScaling.z() + m_localOrigin.z(), z1 = lhi.z() / m_localScaling.z() + m_localOrigin.z();
  if (!(x1 - x0 < kMaxClearCells && z1 - z0 < kMaxClearCells) || !(m_localScaling.y() > 0)) return false;  // NaN too
  const int lastColumn = m_heightStickWidth - 1, lastRow = m_heightStickLength - 1;
  if (x0 > lastColumn + 1 || x1 < -1 || z0 > lastRow + 1 || z1 < -1) return true;  // beside the grid
  auto point = [](btScalar at, int last) {
    return static_cast<int>(std::floor(std::clamp(at, btScalar(-1), btScalar(last + 1))));
  };
  const int c0 = std::max(0, point(x0, lastColumn)), c1 = std::min(lastColumn, point(x1, lastColumn) + 1);
  const int r0 = std::max(0, point(z0, lastRow)), r1 = std::min(lastRow, point(z1, lastRow) + 1);
  float highest = -BT_LARGE_FLOAT;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) highest = std::max(highest, m_heightfieldDataFloat[r * m_heightStickWidth + c]);
  return (highest - m_localOrigin.getY()) * m_localScaling.y() + clearance < llo.y();
}

}  // namespace platform
