#include "platform/physics/continuous_collision.h"

#include <algorithm>
#include <vector>

#include "platform/physics/ground_height_field.h"

namespace platform {

namespace {

// Shapes are swept a little smaller than they are, so one already resting on or touching a
// surface does not count as meeting it at the start of its motion.
constexpr btScalar kShrink = 0.05f;

// Static geometry this far from everything a sweep covers is out of its reach: Bullet's sweep
// meets a surface only within the shapes' collision margins (a few centimetres).
constexpr btScalar kClearance = 0.1f;
// The broadphase's own ray walk of a sweep may round a touch either way; the quick look around
// it looks this much wider.
constexpr btScalar kSweepPad = 0.01f;
// A body looks up the static objects this far around its sweep at a time.
constexpr btScalar kNearMargin = 10;

bool sweepMeets(const ObjectTag* own, const btCollisionObject* o) {
  return o->isStaticObject() && o->hasContactResponse() && tagsCollide(own, tagOf(o));
}

// Whether a static object stays more than kClearance away from the world box lo..hi: a height
// field below it, or a box (in its own frame) wholly to one side of it. False when unsure.
bool clearOf(const btCollisionObject& o, const btVector3& lo, const btVector3& hi) {
  const btCollisionShape* shape = o.getCollisionShape();
  if (const GroundHeightField* field = GroundHeightField::of(shape)) return field->clearOf(o, lo, hi, kClearance);
  if (shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  const btVector3 half = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin();
  const btTransform toLocal = o.getWorldTransform().inverse();
  btVector3 llo, lhi;
  boundsIn(toLocal, lo, hi, llo, lhi);
  for (int k = 0; k < 3; ++k)
    if (llo[k] > half[k] + kClearance || lhi[k] < -half[k] - kClearance) return true;
  return false;
}

// Static objects (with contact response) whose bounds meet the world box lo..hi.
struct StaticsIn : btBroadphaseAabbCallback {
  std::vector<const btCollisionObject*>& out;
  explicit StaticsIn(std::vector<const btCollisionObject*>& o) : out(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->isStaticObject() && o->hasContactResponse()) out.push_back(o);
    return true;
  }
};

// Whether any static object the sweep would test lies near the world box lo..hi, without the
// sweep's cost. Each body keeps the static objects around it, looked up from the broadphase
// again when it leaves that neighbourhood or static geometry changes; any object Bullet's sweep
// could meet has bounds that meet the box.
bool staticNear(WorldState& world, BodyState& body, const btVector3& lo, const btVector3& hi) {
  NearStatics& near = body.nearStatics;
  const bool inside = near.lo.x() <= lo.x() && near.lo.y() <= lo.y() && near.lo.z() <= lo.z() && hi.x() <= near.hi.x() &&
                      hi.y() <= near.hi.y() && hi.z() <= near.hi.z();
  if (near.version != world.staticsVersion || !inside) {
    const btVector3 margin(kNearMargin, kNearMargin, kNearMargin);
    near.lo = lo - margin;
    near.hi = hi + margin;
    near.objects.clear();
    StaticsIn found(near.objects);
    world.broadphase.aabbTest(near.lo, near.hi, found);
    near.version = world.staticsVersion;
  }
  for (const btCollisionObject* o : near.objects) {
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (!p || !TestAabbAgainstAabb2(p->m_aabbMin, p->m_aabbMax, lo, hi)) continue;
    if (tagsCollide(&body.tag, tagOf(o)) && !clearOf(*o, lo, hi)) return true;
  }
  return false;
}

struct StaticSweep : btCollisionWorld::ClosestConvexResultCallback {
  const ObjectTag* own;
  btVector3 motion;
  btVector3 sweptLo, sweptHi;  // world box about the shape at both ends of the motion
  StaticSweep(const btVector3& from, const btVector3& to, const ObjectTag* tag, const btVector3& lo, const btVector3& hi)
      : ClosestConvexResultCallback(from, to), own(tag), motion(to - from), sweptLo(lo), sweptHi(hi) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return sweepMeets(own, o) && !clearOf(*o, sweptLo, sweptHi);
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
Touch firstTouch(WorldState& state, BodyState& body, const btCollisionShape* shape, const btTransform& from,
                 const btTransform& to) {
  btCollisionWorld& world = state.world;
  const ObjectTag* tag = &body.tag;
  // The box about the shape (unshrunk) at both ends of the motion holds all the sweep covers.
  btVector3 lo, hi, lo2, hi2;
  shape->getAabb(from, lo, hi);
  shape->getAabb(to, lo2, hi2);
  lo.setMin(lo2);
  hi.setMax(hi2);
  const btVector3 pad(kSweepPad, kSweepPad, kSweepPad);
  if (!staticNear(state, body, lo - pad, hi + pad)) return {};  // nothing the sweep could meet
  StaticSweep sweep(from.getOrigin(), to.getOrigin(), tag, lo, hi);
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
    Touch t = firstTouch(world, body, compound->getChildShape(i), start * local, after * local);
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
