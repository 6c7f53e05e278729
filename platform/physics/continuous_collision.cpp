#include "platform/physics/continuous_collision.h"

#include <algorithm>

namespace platform {

namespace {

// Shapes are swept a little smaller than they are, so one already resting on or touching a
// surface does not count as meeting it at the start of its motion.
constexpr btScalar kShrink = 0.05f;

struct StaticSweep : btCollisionWorld::ClosestConvexResultCallback {
  const ObjectTag* own;
  btVector3 motion;
  StaticSweep(const btVector3& from, const btVector3& to, const ObjectTag* tag)
      : ClosestConvexResultCallback(from, to), own(tag), motion(to - from) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o->isStaticObject() && o->hasContactResponse() && tagsCollide(own, tagOf(o));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    btVector3 n =
        normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= 0) return 1;  // moving along or away from the surface
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
};

struct Touch {
  btScalar fraction = 1;  // of the step's motion
};

// Where along the motion `from` -> `to` the shape (shrunk) first meets static geometry.
Touch firstTouch(btCollisionWorld& world, const btCollisionShape* shape, const btTransform& from, const btTransform& to,
                 const ObjectTag* tag) {
  StaticSweep sweep(from.getOrigin(), to.getOrigin(), tag);
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
      btScalar shrink = std::min(kShrink, 0.25f * half[half.minAxis()]);
      btBoxShape smaller(half - btVector3(shrink, shrink, shrink));
      world.convexSweepTest(&smaller, from, to, sweep);
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      btScalar r = static_cast<const btSphereShape*>(shape)->getRadius();
      btSphereShape smaller(r - std::min(kShrink, 0.25f * r));
      world.convexSweepTest(&smaller, from, to, sweep);
      break;
    }
    default:
      if (!shape->isConvex()) return {};
      world.convexSweepTest(static_cast<const btConvexShape*>(shape), from, to, sweep);
  }
  if (!sweep.hasHit()) return {};
  return {sweep.m_closestHitFraction};
}

}  // namespace

float staticGeometryShare(WorldState& world, BodyState& body, const btTransform& before) {
  btRigidBody& b = *body.body;
  const btScalar threshold = b.getCcdMotionThreshold();
  const btCollisionShape* shape = b.getCollisionShape();
  if (threshold <= 0 || !shape || !shape->isCompound()) return 1;
  const btTransform after = b.getWorldTransform();
  const btVector3 motion = after.getOrigin() - before.getOrigin();
  const btScalar distance = motion.length();
  if (distance <= threshold) return 1;  // slow enough for the step's own contacts
  // Swept with the rotation the step ended in: a straight motion, as the sweep needs.
  const btTransform start(after.getBasis(), before.getOrigin());
  const auto* compound = static_cast<const btCompoundShape*>(shape);
  Touch nearest;
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    const btTransform& local = compound->getChildTransform(i);
    Touch t = firstTouch(world.world, compound->getChildShape(i), start * local, after * local, &body.tag);
    if (t.fraction < nearest.fraction) nearest = t;
  }
  // A shape already touching where the motion starts is being pushed out by the step's contacts.
  if (nearest.fraction <= 0 || nearest.fraction >= 1) return 1;
  // A little way past the touch is left to the contacts, which settle a shallow overlap the short
  // way out (a car that meets the lip of a kerb or a deck rides up onto it); further is not.
  const btScalar allowed = nearest.fraction + 0.5f * threshold / distance;
  return allowed >= 1 ? 1.0f : static_cast<float>(allowed);
}

void keepShareOfMotion(WorldState& world, BodyState& body, const btTransform& before, float share) {
  if (share >= 1) return;
  btRigidBody& b = *body.body;
  const btTransform after = b.getWorldTransform();
  const btVector3 moved = (after.getOrigin() - before.getOrigin()) * share;
  btTransform at(after.getBasis(), before.getOrigin() + moved);
  b.setWorldTransform(at);
  b.setInterpolationWorldTransform(at);
  world.world.updateSingleAabb(&b);
}

}  // namespace platform
