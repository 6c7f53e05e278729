// Exact ray hits on boxes and spheres, and the ray results the queries and wheels share.
#include <cmath>

#include "platform/physics/world_state.h"

namespace platform {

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
  btTransform inv = t.inverse();
  btVector3 a = inv * from, b = inv * to, d = b - a;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    auto* box = static_cast<const btBoxShape*>(shape);
    btVector3 h = box->getHalfExtentsWithMargin();
    float enter = 0, leave = 1;
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(d[i]) < 1e-12f) {
        if (a[i] < -h[i] || a[i] > h[i]) return false;
        continue;
      }
      float t0 = (-h[i] - a[i]) / d[i], t1 = (h[i] - a[i]) / d[i];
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
    float s = (-qb - std::sqrt(disc)) / (2 * qa);
    if (s < 0 || s > 1) return false;
    fraction = s;
    normal = t.getBasis() * (a + d * s).normalized();
    return true;
  }
  return false;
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
  exactRayHit(result.m_collisionObject, childIndex, from, to, fraction, normal);
}

btScalar NearestRayHit::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) {
  RayResultHit hit(r);
  if (!accepts(hit.collider)) return m_closestHitFraction;
  btScalar f;
  btVector3 n;
  hit.refine(normalInWorld, from, to, f, n);
  if (f >= m_closestHitFraction) return m_closestHitFraction;
  m_closestHitFraction = f;
  m_collisionObject = r.m_collisionObject;
  collider = hit.collider;
  normal = n;
  return f;
}

void NearestRayHit::addExactHit(const btCollisionObject* object, btScalar fraction, const btVector3& n) {
  Collider* c = colliderOf(object, -1);
  if (!accepts(c) || fraction >= m_closestHitFraction) return;
  m_closestHitFraction = fraction;
  m_collisionObject = object;
  collider = c;
  normal = n;
}

}  // namespace platform
