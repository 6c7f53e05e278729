#pragma once
// The height-field shape of ground colliders (internal to platform/physics). It is Bullet's own
// height field; what it adds is a fast answer to the two questions asked of the ground every
// step by every wheel and every fast body:
//  - A ray within one grid cell (a wheel's suspension ray, a blob shadow's ray straight down) is
//    tested against that cell's two triangles here, with the arithmetic and order of Bullet's own
//    ray test, so the hit is the same to the bit; Bullet reaches each corner height through a
//    virtual call and costs several times more. Other rays go to Bullet.
//  - Whether a sweep stays clear above the ground under it, so that Bullet's per-triangle sweep,
//    which would find nothing there, can be skipped.
#include "platform/physics/bullet_state.h"

namespace platform {

class GroundHeightField : public btHeightfieldTerrainShape {
 public:
  // Heights by rows (`rows` of `columns` values), as Bullet reads them; the array must outlive
  // the shape.
  GroundHeightField(int columns, int rows, const float* heights, float lowest, float highest);

  // The ground height field behind a collision shape, or null.
  static const GroundHeightField* of(const btCollisionShape* shape);

  // The ray test Bullet's rayTestSingle does for this shape on `object` (at its world
  // transform), reporting to `result` as Bullet does. Returns false, having reported nothing,
  // for a ray it does not answer here; the caller then asks Bullet.
  bool rayTest(const btCollisionObject& object, const btVector3& from, const btVector3& to,
               btCollisionWorld::RayResultCallback& result) const;

  // Whether the world-space box lo..hi stays more than `clearance` above the ground of this
  // shape on `object` (false when unsure).
  bool clearOf(const btCollisionObject& object, const btVector3& lo, const btVector3& hi, btScalar clearance) const;

 private:
  btVector3 corner(int column, int row) const;
};

}  // namespace platform
