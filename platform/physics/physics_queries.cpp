// Ray, line and sphere casts and the global physics settings.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cmath>

#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/solid_raycast.h"
#include "platform/physics/world_state.h"

namespace platform {

namespace {

// One set of settings shared by all worlds in the process. Bit b of masks[a] is set while layers a
// and b collide, and the table stays symmetric because ignoreLayerCollision writes both sides.
struct Settings {
  Vec3 gravity{0, -9.81f, 0};
  bool queriesHitTriggers = true;
  uint32_t masks[32];
  // Counts changes to masks, so PhysicsWorld::syncWith can tell when the masks it copied into
  // object tags are stale.
  uint32_t version = 1;
  Settings() { std::fill(std::begin(masks), std::end(masks), 0xffffffffu); }
};
// Built on first use, so code running before main can read it whatever the order of static
// initialisers.
Settings& settings() {
  static Settings s;
  return s;
}

bool validLayer(int l) { return l >= 0 && l < 32; }

// Whether a query with this mask and trigger choice may report the collider.
bool queryAccepts(const Collider* c, uint32_t mask, bool triggers) {
  // colliderOf gives null for an object without a tag or a body without children. A collider
  // already taken out of the world is refused too.
  if (!c || !c->state()->live) return false;
  if (c->isTrigger() && !triggers) return false;
  return ((mask >> c->gameObject().layer()) & 1u) != 0;
}

bool wantsTriggers(QueryTriggerInteraction q) {
  return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && settings().queriesHitTriggers);
}

// Expects a non-null collider. The normal is scaled to unit length here, so callers may hand over
// the raw one from Bullet.
void fill(RaycastHit& hit, Collider* c, Vec3 point, Vec3 normal, float distance) {
  hit.point = point;
  hit.normal = normal.normalized();
  hit.distance = distance;
  hit.collider = c;
  hit.rigidbody = c->attachedRigidbody();
  hit.transform = &c->transform();
}

// Bullet tests ray filters both ways on collision groups; the game filters on its own layers and
// trigger choice here instead, per collider (a compound's children may differ).
struct NearestRay : NearestRayHit {
  uint32_t mask;
  bool triggers;
  const RigidBody* ignore;
  NearestRay(uint32_t m, bool t, btVector3 f, btVector3 e, const RigidBody* skip = nullptr)
      : NearestRayHit(f, e), mask(m), triggers(t), ignore(skip) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // the default test misses large boxes
  }
  // The ignored body's own object is passed over before any narrow-phase work: a wheel's ray starts
  // inside its car, where Bullet's convex cast is at its dearest, and every hit there is refused.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // Only the body's compound object is skipped here. Its triggers are separate objects with
    // isBody false, so they get past this test and accepts has to check the attached body.
    if (!ignore) return true;
    const ObjectTag* t = tagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return !(t && t->isBody && t->body == ignore);
  }
  bool accepts(const Collider* c) const override {
    return queryAccepts(c, mask, triggers) && (!ignore || c->attachedRigidbody() != ignore);
  }
};

struct AllRays : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  bool triggers;
  std::vector<RaycastHit>& out;
  btVector3 from, to;
  float length;
  const Transform* skipRoot;
  AllRays(uint32_t m, bool t, std::vector<RaycastHit>& o, btVector3 f, btVector3 e, float len, const Transform* skip)
      : mask(m), triggers(t), out(o), from(f), to(e), length(len), skipRoot(skip) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  // Every collider of one Bullet object hangs under the same root, so one look decides for all
  // of them, before any shape is tested.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!skipRoot) return true;
    const Collider* c = colliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject), -1);
    return !c || &c->transform().root() != skipRoot;
  }
  // Returning m_closestHitFraction unchanged on every path keeps the ray at full length, so a near
  // hit never hides a farther one.
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    RayResultHit hit(r);
    Collider* c = hit.collider;
    if (!queryAccepts(c, mask, triggers)) return m_closestHitFraction;
    btScalar f;
    btVector3 n;
    hit.refine(normalInWorld, from, to, f, n);
    // f is the share of the ray covered: 0.25 of a 40 m ray is a hit at 10 m.
    float d = f * length;
    Vec3 p = fromBt(from.lerp(to, f));
    // One hit per collider: a mesh may report several triangles.
    for (RaycastHit& h : out)
      if (h.collider == c) {
        // A later triangle of the same collider replaces the stored hit only when it is nearer.
        if (d < h.distance) fill(h, c, p, fromBt(n), d);
        return m_closestHitFraction;
      }
    RaycastHit h;
    fill(h, c, p, fromBt(n), d);
    out.push_back(h);
    // Bullet's hasHit() tests this pointer; without it the callback would report no hit despite a
    // filled list.
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep going: every hit counts
  }
};

struct NearestSweep : btCollisionWorld::ConvexResultCallback {
  uint32_t mask;
  bool triggers;
  Collider* collider = nullptr;
  btVector3 point, normal;
  NearestSweep(uint32_t m, bool t) : mask(m), triggers(t) {}
  // Bullet's own group test is bypassed, as layers and triggers are judged per collider in
  // queryAccepts.
  bool needsCollision(btBroadphaseProxy*) const override { return true; }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    if (r.m_hitFraction <= 0) return m_closestHitFraction;  // overlapping at the start
    int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    Collider* c = colliderOf(r.m_hitCollisionObject, index);
    if (!queryAccepts(c, mask, triggers) || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    collider = c;
    point = r.m_hitPointLocal;
    normal = normalInWorld ? r.m_hitNormalLocal : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

constexpr size_t kInPlaceSortLimit = 32;

// Checks the cast and changes dir and maxDistance in place: dir (0, 0, -5) with an infinite
// distance becomes (0, 0, -1) and 1e6. NaN needs its own test because any ordering comparison with
// NaN is false, so maxDistance <= 0 would let it through.
bool rayArgs(Vec3 origin, Vec3& dir, float& maxDistance) {
  if (!origin.isFinite() || !dir.isFinite() || std::isnan(maxDistance) || maxDistance <= 0) return false;
  float len = dir.magnitude();
  if (len < 1e-12f) return false;
  dir = dir / len;
  maxDistance = std::min(maxDistance, 1e6f);  // Bullet's ray test works in floats
  return true;
}

}  // namespace

uint32_t physicsMatrixVersion() { return settings().version; }

// ------------------------------------------------------------------ world queries

static bool nearestHit(PhysicsWorld& world, Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask, bool triggers,
                       const RigidBody* ignore, RaycastHit* hit) {
  // Must come first: the end point below relies on dir being unit length and on the clipped
  // distance.
  if (!rayArgs(origin, dir, maxDistance)) return false;
  // Poses set by game code since the last step reach Bullet only through this sync.
  world.syncForQueries();
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  NearestRay cb(mask, triggers, from, to, ignore);
  exactRayTest(world.state().world, from, to, cb);
  if (!cb.collider) return false;
  if (hit)
    fill(*hit, cb.collider, fromBt(from.lerp(to, cb.m_closestHitFraction)), fromBt(cb.normal),
         cb.m_closestHitFraction * maxDistance);
  return true;
}

bool PhysicsWorld::raycast(Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask, QueryTriggerInteraction q, RaycastHit* hit) {
  return nearestHit(*this, origin, dir, maxDistance, mask, wantsTriggers(q), nullptr, hit);
}

size_t PhysicsWorld::raycastAll(Vec3 origin, Vec3 dir, float maxDistance, uint32_t mask, QueryTriggerInteraction q,
                                std::vector<RaycastHit>& hits, const Transform* skipRoot) {
  // Cleared before the checks, so a refused ray leaves no hits from an earlier call.
  hits.clear();
  if (!rayArgs(origin, dir, maxDistance)) return 0;
  syncForQueries();
  btVector3 from = toBt(origin), to = toBt(origin + dir * maxDistance);
  AllRays cb(mask, wantsTriggers(q), hits, from, to, maxDistance, skipRoot);
  exactRayTest(state_->world, from, to, cb);
  auto nearer = [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; };
  if (hits.size() > kInPlaceSortLimit) {
    std::stable_sort(hits.begin(), hits.end(), nearer);
  } else {
    // The usual few hits: an insertion sort keeps equal distances in order as stable_sort does,
    // without the buffer stable_sort takes from the heap (raycastNonAlloc promises none).
    for (size_t i = 1; i < hits.size(); ++i)
      for (size_t j = i; j > 0 && nearer(hits[j], hits[j - 1]); --j) std::swap(hits[j], hits[j - 1]);
  }
  return hits.size();
}

bool PhysicsWorld::sphereCast(Vec3 origin, float radius, Vec3 dir, float maxDistance, uint32_t mask, QueryTriggerInteraction q,
                              RaycastHit* hit) {
  if (!rayArgs(origin, dir, maxDistance) || !std::isfinite(radius) || radius <= 0) return false;
  syncForQueries();
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), toBt(origin));
  btTransform to(btQuaternion::getIdentity(), toBt(origin + dir * maxDistance));
  NearestSweep cb(mask, wantsTriggers(q));
  state_->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.collider) return false;
  // The distance is how far the sphere's centre travelled, not how far away the point is: a sphere
  // of radius 0.5 sent straight at a wall 10 m ahead reports 9.5.
  if (hit) fill(*hit, cb.collider, fromBt(cb.point), fromBt(cb.normal), cb.m_closestHitFraction * maxDistance);
  return true;
}

// ------------------------------------------------------------------ Physics

bool Physics::raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::current();
  return w && w->raycast(origin, direction, maxDistance, layerMask, triggers, &hit);
}

bool Physics::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::current();
  return w && w->raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}

// Passes triggers as false, so the global trigger setting has no say here, and skips the colliders
// attached to ignore.
bool solidRaycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, const RigidBody* ignore, uint32_t layerMask) {
  PhysicsWorld* w = PhysicsWorld::current();
  return w && nearestHit(*w, origin, direction, maxDistance, layerMask, false, ignore, &hit);
}

std::vector<RaycastHit> Physics::raycastAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> hits;
  raycastNonAlloc(origin, direction, hits, maxDistance, layerMask, triggers);
  return hits;
}

size_t Physics::raycastNonAlloc(Vec3 origin, Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance, uint32_t layerMask,
                                QueryTriggerInteraction triggers, const Transform* skipRoot) {
  hits.clear();
  PhysicsWorld* w = PhysicsWorld::current();
  return w ? w->raycastAll(origin, direction, maxDistance, layerMask, triggers, hits, skipRoot) : 0;
}

// The same vector serves as direction and as length, since rayArgs normalises it: from (0, 0, 0)
// to (0, 3, 4) casts 5 m. Equal ends give length 0 and so no hit.
bool Physics::linecast(Vec3 start, Vec3 end, RaycastHit& hit, uint32_t layerMask, QueryTriggerInteraction triggers) {
  Vec3 d = end - start;
  return raycast(start, d, hit, d.magnitude(), layerMask, triggers);
}

bool Physics::linecast(Vec3 start, Vec3 end, uint32_t layerMask, QueryTriggerInteraction triggers) {
  Vec3 d = end - start;
  return raycast(start, d, d.magnitude(), layerMask, triggers);
}

bool Physics::sphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                         QueryTriggerInteraction triggers) {
  PhysicsWorld* w = PhysicsWorld::current();
  return w && w->sphereCast(origin, radius, direction, maxDistance, layerMask, triggers, &hit);
}

// Ignoring layers 2 and 5 clears bit 5 of masks[2] and bit 2 of masks[5]. tagsCollide reads only
// one of the two, so both must agree.
void Physics::ignoreLayerCollision(int a, int b, bool ignore) {
  if (!validLayer(a) || !validLayer(b)) return;
  Settings& s = settings();
  uint32_t before = s.masks[a];
  if (ignore) {
    s.masks[a] &= ~(1u << b);
    s.masks[b] &= ~(1u << a);
  } else {
    s.masks[a] |= 1u << b;
    s.masks[b] |= 1u << a;
  }
  // Checking one side is enough as the table is symmetric. The version moves only on a real
  // change, because a new version makes a world rebuild its bodies at the next sync.
  if (before != s.masks[a]) ++s.version;
}

bool Physics::getIgnoreLayerCollision(int a, int b) {
  if (!validLayer(a) || !validLayer(b)) return false;
  return ((settings().masks[a] >> b) & 1u) == 0;
}

void Physics::ignoreCollision(Collider& a, Collider& b, bool ignore) {
  // Returning when nothing would change keeps each pointer in a list at most once.
  if (&a == &b || getIgnoreCollision(a, b) == ignore) return;
  if (ignore) {
    a.state()->ignored.push_back(&b);
    b.state()->ignored.push_back(&a);
  } else {
    std::erase(a.state()->ignored, &b);
    std::erase(b.state()->ignored, &a);
  }
  // Each collider's world is looked up through its own engine, and a collider whose engine has no
  // world needs no refilter.
  for (Collider* c : {&a, &b})
    if (PhysicsWorld* w = PhysicsWorld::of(c->engine())) w->refilter(*c);
}

// One list is enough, as ignoreCollision edits both sides together.
bool Physics::getIgnoreCollision(const Collider& a, const Collider& b) {
  const auto& list = a.state()->ignored;
  return std::find(list.begin(), list.end(), &b) != list.end();
}

uint32_t Physics::collisionMask(int layer) { return validLayer(layer) ? settings().masks[layer] : 0xffffffffu; }

Vec3 Physics::gravity() { return settings().gravity; }
void Physics::setGravity(Vec3 g) {
  // A NaN or infinite vector is dropped and the old gravity stays, since one bad value would
  // spread to every falling body.
  if (g.isFinite()) settings().gravity = g;
}
bool Physics::queriesHitTriggers() { return settings().queriesHitTriggers; }
void Physics::setQueriesHitTriggers(bool hit) { settings().queriesHitTriggers = hit; }

void Physics::resetSettings() {
  Settings& s = settings();
  // A fresh Settings starts again at version 1, which a world might already have seen with other
  // masks. Carrying the count on, say from 7 to 8, makes each world notice the reset.
  uint32_t v = s.version;
  s = Settings();
  s.version = v + 1;
}

}  // namespace platform
