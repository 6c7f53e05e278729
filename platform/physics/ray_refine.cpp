// Exact ray hits on boxes and spheres, and the ray results the queries and wheels share.
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <cmath>

#include "platform/physics/ground_height_field.h"
#include "platform/physics/world_state.h"

namespace platform {

// Solves the ray against a box or sphere in the shape's own frame. The fraction runs from 0 at
// `from` to 1 at `to`, and the normal comes back in world space. Both outputs are written only
// just before returning true, so a caller may preload them with fallback values, as refine does. A
// compound needs the index of the child to test; for other shapes the index is ignored.
bool exactRayHit(const btCollisionObject* object, int childIndex, const btVector3& from, const btVector3& to, btScalar& fraction,
                 btVector3& normal) {
  const btCollisionShape* shape = object->getCollisionShape();
  btTransform t = object->getWorldTransform();
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return false;
    t = t * compound->getChildTransform(childIndex);
    shape = compound->getChildShape(childIndex);
  }
  if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE && shape->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return false;
  btTransform inv = t.inverse();
  // In the shape's frame the box is axis-aligned and centred on the origin. A rigid transform
  // leaves fractions along the ray unchanged, so the result needs no conversion back.
  btVector3 a = inv * from, b = inv * to, d = b - a;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    auto* box = static_cast<const btBoxShape*>(shape);
    btVector3 h = box->getHalfExtentsWithMargin();
    float enter = 0, leave = 1;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
      // A ray parallel to this pair of faces cannot cross them: outside the slab it misses, inside
      // it the other axes decide. This also keeps a near-zero d[i] out of the divisions below.
      if (std::fabs(d[i]) < 1e-12f) {
        if (a[i] < -h[i] || a[i] > h[i]) return false;
        continue;
      }
      float t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
      // s is the sign of the face entered. With h = 1, a ray from x = -3 to 3 gives t0 = 1/3 and
      // t1 = 2/3 and enters by the -x face; from 3 to -3 the two come out swapped, and s becomes
      // 1.
      float s = -1;
      if (t0 > t1) {
        std::swap(t0, t1);
        s = 1;
      }
      if (t0 > enter) {
        enter = t0;
        axis = i;
        side = s;
      }
      leave = std::min(leave, t1);
      // enter starts at 0 and leave at 1, so this also rejects a box behind the start or beyond
      // the end of the ray.
      if (enter > leave) return false;
    }
    if (axis < 0) return false;  // starts inside
    btVector3 n(0, 0, 0);
    n[axis] = side;
    fraction = enter;
    normal = t.getBasis() * n;
    return true;
  }
  if (shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
    float r = static_cast<const btSphereShape*>(shape)->getRadius();
    float qa = d.dot(d), qb = 2 * a.dot(d), qc = a.dot(a) - r * r;
    float disc = qb * qb - 4 * qa * qc;
    if (qa < 1e-12f || disc < 0 || qc < 0) return false;
    // The smaller root is the near side. For r = 1 and a ray from x = -3 to 3, qa = 36, qb = -36,
    // qc = 8 and disc = 144, so s = (36 - 12) / 72 = 1/3, which is x = -1.
    float s = (-qb - std::sqrt(disc)) / (2 * qa);
    if (s < 0 || s > 1) return false;
    fraction = s;
    normal = t.getBasis() * (a + d * s).normalized();
    return true;
  }
  return false;
}

namespace {

// Must be asked before startsInside, which takes whatever is not a box for a sphere. The types
// have to match the ones exactRayHit solves.
bool exactShape(const btCollisionShape* shape) {
  int type = shape->getShapeType();
  return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE;
}

// Whether `from` lies inside a box or sphere placed at `t`: there the exact test sees no surface
// to enter, and Bullet's answer is kept.
bool startsInside(const btCollisionShape* shape, const btTransform& t, const btVector3& from) {
  btVector3 a = t.invXform(from);
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
    return std::fabs(a.x()) <= h.x() && std::fabs(a.y()) <= h.y() && std::fabs(a.z()) <= h.z();
  }
  float r = static_cast<const btSphereShape*>(shape)->getRadius();
  return a.length2() <= r * r;
}

// Passes a compound child's hit on with the child's index, as Bullet's own compound ray test does.
struct ChildHit : btCollisionWorld::RayResultCallback {
  btCollisionWorld::RayResultCallback& user;
  int child;
  ChildHit(btCollisionWorld::RayResultCallback& u, int i) : user(u), child(i) {
    // Starting from the user's nearest fraction lets Bullet skip surfaces of this child that lie
    // behind a hit already found.
    m_closestHitFraction = u.m_closestHitFraction;
    m_flags = u.m_flags;
  }
  bool needsCollision(btBroadphaseProxy* p) const override { return user.needsCollision(p); }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    // Shape info that is already there is kept. The local one lives only for this call, so the
    // user callback must not hold on to the pointer.
    if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
    btScalar f = user.addSingleResult(r, normalInWorld);
    // The user callback may refuse the hit, so its fraction is copied back rather than the hit's
    // own.
    m_closestHitFraction = user.m_closestHitFraction;
    return f;
  }
};

struct ExactRay : btBroadphaseRayCallback {
  btVector3 from, to;
  btTransform fromT, toT;
  btCollisionWorld::RayResultCallback& result;

  ExactRay(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& r)
      : from(f), to(t), fromT(btQuaternion::getIdentity(), f), toT(btQuaternion::getIdentity(), t), result(r) {
    // The broadphase's slab test, set up as Bullet's own ray test sets it up.
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // An axis the ray does not move along gets a huge inverse in place of a division by zero.
      m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = dir.dot(to - from);
  }

  // An exact hit, reported as Bullet reports a convex hit: world normal, only if nearer.
  void report(const btCollisionObject* o, int child, btCollisionWorld::RayResultCallback& out) {
    btScalar f = 1;
    btVector3 n(0, 1, 0);
    if (!exactRayHit(o, child, from, to, f, n) || f >= out.m_closestHitFraction) return;
    btCollisionWorld::LocalRayResult hit(o, nullptr, n, f);
    out.addSingleResult(hit, true);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can be nearer than a hit at fraction 0, so further objects are turned away before
    // any shape work.
    if (result.m_closestHitFraction == 0) return false;
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(o->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& t = o->getWorldTransform();
    if (exactShape(shape) && !startsInside(shape, t, from)) {
      report(o, -1, result);
    } else if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* childShape = compound->getChildShape(i);
        btTransform childT = t * compound->getChildTransform(i);
        ChildHit childResult(result, i);
        if (exactShape(childShape) && !startsInside(childShape, childT, from)) {
          // report sends no shape info, so ChildHit adds the child index that RayResultHit later
          // reads to find the collider.
          report(o, i, childResult);
        } else {
          btCollisionObjectWrapper wrap(nullptr, childShape, o, childT, -1, i);
          btCollisionWorld::rayTestSingleInternal(fromT, toT, &wrap, childResult);
        }
      }
    } else if (const GroundHeightField* field = GroundHeightField::of(shape); !field || !field->rayTest(*o, from, to, result)) {
      // Also reached by a lone box or sphere that the ray starts inside, and by a ground height
      // field whose own test returned false.
      btCollisionWorld::rayTestSingle(fromT, toT, o, shape, t, result);
    }
    return true;
  }
};

}  // namespace

// Objects arrive in the broadphase's order, not by distance, so a callback that wants the nearest
// hit has to compare fractions itself.
void exactRayTest(btCollisionWorld& world, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result) {
  ExactRay ray(from, to, result);
  world.getBroadphase()->rayTest(from, to, ray);
}

RayResultHit::RayResultHit(const btCollisionWorld::LocalRayResult& r)
    : result(r), childIndex(r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1) {
  collider = colliderOf(r.m_collisionObject, childIndex);
}

void RayResultHit::refine(bool normalInWorld, const btVector3& from, const btVector3& to, btScalar& fraction,
                          btVector3& normal) const {
  fraction = result.m_hitFraction;
  normal = normalInWorld ? result.m_hitNormalLocal
                         : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
  // The return value is not needed: on false, Bullet's fraction and normal set above stay as they
  // are.
  exactRayHit(result.m_collisionObject, childIndex, from, to, fraction, normal);
}

btScalar NearestRayHit::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) {
  RayResultHit hit(r);
  if (!accepts(hit.collider)) return m_closestHitFraction;
  btScalar f;
  btVector3 n;
  hit.refine(normalInWorld, from, to, f, n);
  // The comparison uses the refined fraction, since it can differ from the one Bullet passed in.
  // Lowering m_closestHitFraction then narrows the rest of the search.
  if (f >= m_closestHitFraction) return m_closestHitFraction;
  m_closestHitFraction = f;
  m_collisionObject = r.m_collisionObject;
  collider = hit.collider;
  normal = n;
  return f;
}

// Takes a hit computed elsewhere, with no refining: the fraction must be measured along this same
// ray and the normal must already be in world space.
void NearestRayHit::addExactHit(const btCollisionObject* object, btScalar fraction, const btVector3& n) {
  Collider* c = colliderOf(object, -1);
  if (!accepts(c) || fraction >= m_closestHitFraction) return;
  m_closestHitFraction = fraction;
  m_collisionObject = object;
  collider = c;
  normal = n;
}

}  // namespace platform
