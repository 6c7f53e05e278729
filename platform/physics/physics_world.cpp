/*
 * Keeps a Bullet world in step with the game's objects, steps it, writes the results back to the
 * transforms and turns contacts into callbacks. Registration and change calls mostly set dirty
 * flags; syncWith later gives each collider an owner, rebuilds marked bodies and pushes moved
 * poses. Solid colliders under a body become children of its compound, while triggers and bodiless
 * colliders get a collision object of their own. fixedStep syncs, applies requested moves, runs
 * the wheels and then Bullet. afterFixedStep must follow it, since it reads the contacts that step
 * left behind and compares them with the previous ones.
 */
#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/core/log.h"
#include "platform/physics/bullet_memory.h"
#include "platform/physics/collider_shapes.h"
#include "platform/physics/colliders.h"
#include "platform/physics/continuous_collision.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/physics/world_state.h"

namespace platform {

uint32_t physicsMatrixVersion();  // physics_settings.cpp

namespace {

// A one-entry cache for PhysicsWorld::of. The destructor clears it, or a later lookup for the same
// engine would return a dead world.
Engine* cachedEngine = nullptr;
PhysicsWorld* cachedWorld = nullptr;

bool isMeshObject(const btCollisionObjectWrapper* w) {
  int t = w->getCollisionObject()->getCollisionShape()->getShapeType();
  return (t == TRIANGLE_MESH_SHAPE_PROXYTYPE || t == TERRAIN_SHAPE_PROXYTYPE) &&
         w->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE;
}

// New contact points: smooth over the inner edges of triangle meshes and height fields, and mix
// the two colliders' materials as the game expects (the mean of both).
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1) {
  if (isMeshObject(w1))
    btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  else if (isMeshObject(w0))
    btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
  Collider* c0 = colliderOf(w0->getCollisionObject(), index0);
  Collider* c1 = colliderOf(w1->getCollisionObject(), index1);
  if (c0 && c1) {
    // Replaces Bullet's own mix, which sees only one friction per object and so cannot tell a
    // compound's children apart. Frictions 0.4 and 0.8 give 0.6.
    cp.m_combinedFriction = 0.5f * (c0->friction() + c1->friction());
    cp.m_combinedRestitution = 0.5f * (c0->bounciness() + c1->bounciness());
  }
  return true;
}

// Puts the smaller id in the high half so both orders give one key: ids 3 and 7 give (3 << 32) | 7
// either way. This lets a pair be matched across steps even if Bullet swaps its sides.
uint64_t pairKey(const Collider* a, const Collider* b) {
  uint64_t x = a->id(), y = b->id();
  return x < y ? (x << 32) | y : (y << 32) | x;
}

bool involves(const ContactPair& p, const Collider* c) { return p.a == c || p.b == c; }

// A dynamic body's velocity is taken from before the step, as the solver has already turned it
// into the bounce by the time contacts are read. Static colliders count as still.
Vec3 sideVelocity(const Collider* c) {
  RigidBody* b = c->attachedRigidbody();
  if (!b || !b->state()->body) return {};
  return b->isKinematic() ? fromBt(b->state()->body->getLinearVelocity()) : b->state()->preStepVelocity;
}

// Spin is frozen about the body's own axes, so it is turned into body space, zeroed there and
// turned back. The transpose serves as the inverse because the basis is a rotation.
void removeFrozenSpin(RigidBody& rb, btRigidBody& b) {
  RigidbodyConstraints c = rb.constraints();
  if (!any(c & RigidbodyConstraints::FreezeRotation)) return;
  btMatrix3x3 basis = b.getWorldTransform().getBasis();
  btVector3 local = basis.transpose() * b.getAngularVelocity();
  if (any(c & RigidbodyConstraints::FreezeRotationX)) local.setX(0);
  if (any(c & RigidbodyConstraints::FreezeRotationY)) local.setY(0);
  if (any(c & RigidbodyConstraints::FreezeRotationZ)) local.setZ(0);
  b.setAngularVelocity(basis * local);
}

}  // namespace

// ------------------------------------------------------------------ filtering

const ObjectTag* tagOf(const btCollisionObject* o) { return o ? static_cast<const ObjectTag*>(o->getUserPointer()) : nullptr; }

// An index of -1 or one past the list falls back to the first child, so a body with children
// always yields a collider. Valid indices match because rebuildBody fills children in the same
// order as it adds shapes to the compound.
Collider* colliderOf(const btCollisionObject* o, int childIndex) {
  const ObjectTag* t = tagOf(o);
  if (!t) return nullptr;
  if (!t->isBody) return t->collider;
  const auto& kids = t->body->state()->children;
  if (kids.empty()) return nullptr;
  if (childIndex < 0 || static_cast<size_t>(childIndex) >= kids.size()) return kids[0];
  return kids[static_cast<size_t>(childIndex)];
}

namespace {
bool holds(const ObjectTag& t, const Collider* c) { return t.isBody ? c->state()->owner == t.body : t.collider == c; }

// Filtering works on whole Bullet objects, so one ignored pair of children refuses the pair of
// bodies. Looking from a alone suffices because ignoreCollision records both directions.
bool ignoredPair(const ObjectTag& a, const ObjectTag& b) {
  auto ignores = [&b](const Collider* c) {
    for (const Collider* other : c->state()->ignored)
      if (holds(b, other)) return true;
    return false;
  };
  if (!a.isBody) return a.collider && ignores(a.collider);
  for (const Collider* c : a.body->state()->children)
    if (ignores(c)) return true;
  return false;
}
}  // namespace

bool tagsCollide(const ObjectTag* a, const ObjectTag* b) {
  if (!a || !b) return true;
  if (!a->body && !b->body) return false;  // static against static
  if (a->body == b->body) return false;    // parts of one body
  bool trigger = (a->collider && a->collider->isTrigger()) || (b->collider && b->collider->isTrigger());
  // Triggers are let through even when neither side is dynamic, so a kinematic body still sets off
  // a static trigger.
  if (!trigger && !a->dynamic && !b->dynamic) return false;  // kinematic or static against the same
  // Only one mask is read, which relies on the layer table being symmetric.
  return ((a->mask >> b->layer) & 1u) != 0 && !ignoredPair(*a, *b);
}

bool OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  return tagsCollide(tagOf(static_cast<btCollisionObject*>(a->m_clientObject)),
                     tagOf(static_cast<btCollisionObject*>(b->m_clientObject)));
}

WorldState::WorldState() {
  largeBoxes.registerWith(dispatcher);
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Static colliders update their bounds when they move (see pushPoses), not every step.
  world.setForceUpdateAllAabbs(false);
  world.setGravity(toBt(Physics::gravity()));
  // A global of Bullet, called only for objects flagged CF_CUSTOM_MATERIAL_CALLBACK; addOwnObject
  // and rebuildBody both set that flag.
  gContactAddedCallback = &contactAdded;
  current.reserve(256);
  previous.reserve(256);
  currentKeys.reserve(256);
  previousKeys.reserve(256);
  points.reserve(1024);
  scratch.contacts.reserve(64);
}

WorldState::~WorldState() = default;

// ------------------------------------------------------------------ the world

// Before the first world (and, through the initialiser below, before main): Bullet's blocks must
// all come from the same allocator.
PhysicsWorld::PhysicsWorld() : state_((useBulletMemoryPools(), std::make_unique<WorldState>())) {}

PhysicsWorld::~PhysicsWorld() {
  if (cachedWorld == this) {
    cachedWorld = nullptr;
    cachedEngine = nullptr;
  }
  WorldState& s = *state_;
  releaseJointsOf(s, nullptr);
  s.joints.clear();
  for (RigidBody* b : s.bodies)
    if (b->state()->inWorld) s.world.removeRigidBody(b->state()->body.get());
  for (Collider* c : s.colliders)
    if (c->state()->inWorld) s.world.removeCollisionObject(c->state()->object.get());
  for (RigidBody* b : s.bodies) {
    b->state()->registered = false;
    b->state()->inWorld = false;
    b->state()->live = false;
  }
  for (Collider* c : s.colliders) {
    c->state()->registered = false;
    c->state()->inWorld = false;
    c->state()->live = false;
  }
}

PhysicsWorld* PhysicsWorld::of(Engine& engine) {
  if (&engine == cachedEngine && cachedWorld) return cachedWorld;
  PhysicsWorld* w = engine.system<PhysicsWorld>();
  if (w) {
    cachedEngine = &engine;
    cachedWorld = w;
  }
  return w;
}

PhysicsWorld* PhysicsWorld::current() {
  Engine* e = Engine::currentOrNull();
  return e ? of(*e) : nullptr;
}

void PhysicsWorld::add(RigidBody& body) {
  BodyState& bs = *body.state();
  if (bs.registered) return;
  bs.registered = true;
  bs.live = true;
  // The Bullet body is not made here: rebuildBody makes it at the next sync, once the colliders
  // have their owners.
  bs.dirty = true;
  state_->bodies.push_back(&body);
  state_->structureDirty = true;
}

void PhysicsWorld::remove(RigidBody& body) {
  WorldState& s = *state_;
  BodyState& bs = *body.state();
  if (!bs.registered) return;
  bs.registered = false;
  bs.live = false;
  releaseJointsOf(s, &body);
  if (bs.inWorld) s.world.removeRigidBody(bs.body.get());
  bs.inWorld = false;
  std::erase(s.bodies, &body);
  // Clearing placed makes assignOwners treat the collider as new, so it never follows the old
  // owner pointer to a body that may be gone.
  for (Collider* c : s.colliders)
    if (c->state()->owner == &body) c->state()->placed = false;  // becomes static or joins another body
  for (WheelCollider* w : s.wheels)
    if (w->attachedRigidbody() == &body) w->setBody(nullptr);
  bs.children.clear();
  // The compound holds bare pointers to the colliders' shapes, so it is emptied now, while they
  // still exist.
  if (bs.compound)
    while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(bs.compound->getNumChildShapes() - 1);
  s.structureDirty = true;
}

void PhysicsWorld::add(Collider& c) {
  ColliderState& cs = *c.state();
  if (cs.registered) return;
  cs.registered = true;
  cs.live = true;
  cs.shapeDirty = true;
  state_->colliders.push_back(&c);
  state_->structureDirty = true;
}

void PhysicsWorld::remove(Collider& c) {
  WorldState& s = *state_;
  ColliderState& cs = *c.state();
  if (!cs.registered) return;
  cs.registered = false;
  cs.live = false;
  cs.placed = false;
  if (cs.inWorld) s.world.removeCollisionObject(cs.object.get());
  ++s.staticsVersion;
  cs.inWorld = false;
  cs.object.reset();
  std::erase(s.colliders, &c);
  if (RigidBody* owner = cs.owner) {
    cs.owner = nullptr;
    if (owner->state()->registered) {
      // The compound still points at this collider's shape: rebuild it now.
      owner->state()->dirty = true;
      rebuildBody(*owner);
    }
  }
  s.structureDirty = true;
  // Comes last because the exit callbacks it sends run game code, which should find the world
  // already without the collider.
  colliderGone(c);
}

void PhysicsWorld::add(WheelCollider& w) {
  if (std::find(state_->wheels.begin(), state_->wheels.end(), &w) == state_->wheels.end()) state_->wheels.push_back(&w);
  state_->structureDirty = true;
}

void PhysicsWorld::remove(WheelCollider& w) {
  std::erase(state_->wheels, &w);
  state_->structureDirty = true;
}

void PhysicsWorld::bodyChanged(RigidBody& body) {
  body.state()->dirty = true;
  state_->structureDirty = true;
}

void PhysicsWorld::colliderChanged(Collider& c) {
  c.state()->shapeDirty = true;
  state_->structureDirty = true;
}

void PhysicsWorld::objectDestroyed(Object&) { state_->structureDirty = true; }

// ------------------------------------------------------------------ building

RigidBody* PhysicsWorld::ownerOf(Collider& c) const { return bodyOf(c); }

// Walks up from the component's own object and takes the first registered body, so the nearest
// ancestor wins over one higher up.
RigidBody* PhysicsWorld::bodyOf(Component& c) const {
  for (Transform* t = &c.transform(); t; t = t->parent())
    for (auto& comp : t->gameObject().components())
      if (auto* b = dynamic_cast<RigidBody*>(comp.get()); b && b->state()->registered) return b;
  return nullptr;
}

// Takes the object out of the world before freeing it, as the world keeps a bare pointer. A
// collider without an object passes through unchanged, so callers need not check first.
void PhysicsWorld::removeOwnObject(Collider& c) {
  ColliderState& cs = *c.state();
  if (cs.inWorld) state_->world.removeCollisionObject(cs.object.get());
  cs.inWorld = false;
  cs.object.reset();
  ++state_->staticsVersion;
}

// Needs a built shape and otherwise leaves the collider out of the world. cs.owner must already be
// set, since the tag and the trigger's flags depend on it.
void PhysicsWorld::addOwnObject(Collider& c) {
  ColliderState& cs = *c.state();
  if (!cs.shape) return;
  cs.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *cs.object;
  o.setCollisionShape(cs.shape.get());
  Object& obj = c.gameObject();
  cs.tag = ObjectTag{&c, cs.owner, false, false, obj.layer(), Physics::collisionMask(obj.layer())};
  o.setUserPointer(&cs.tag);
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (c.isTrigger()) {
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= cs.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Bullet skips a pair when both sides are asleep, so a trigger stays awake to go on noticing
    // bodies that rest inside it.
    o.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    o.forceActivationState(ISLAND_SLEEPING);
  }
  o.setCollisionFlags(flags);
  o.setFriction(c.friction());
  o.setRestitution(c.bounciness());
  Vec3 p = c.transform().position();
  Quat q = c.transform().rotation();
  cs.lastPosition = p;
  cs.lastRotation = q;
  // cs.offset is in the collider's own axes, so it is rotated before being added: offset (0, 1, 0)
  // on an object turned 90 degrees about z lands at (-1, 0, 0) from its position.
  o.setWorldTransform(btTransform(toBt(q), toBt(p + q * cs.offset)));
  state_->world.addCollisionObject(&o, c.isTrigger() ? btBroadphaseProxy::SensorTrigger : btBroadphaseProxy::StaticFilter,
                                   btBroadphaseProxy::AllFilter);
  cs.inWorld = true;
  ++state_->staticsVersion;
}

void PhysicsWorld::assignOwners() {
  WorldState& s = *state_;
  for (Collider* c : s.colliders) {
    ColliderState& cs = *c->state();
    RigidBody* owner = ownerOf(*c);
    bool own = c->isTrigger() || !owner;
    // Settled colliders are skipped: same owner, shape up to date, and an object of their own
    // exactly when they should have one.
    if (cs.placed && !cs.shapeDirty && owner == cs.owner && own == (cs.object != nullptr)) continue;
    bool wasInCompound = cs.placed && cs.owner && !cs.object;
    RigidBody* oldOwner = cs.owner;
    removeOwnObject(*c);
    cs.owner = owner;
    if (cs.shapeDirty || !cs.shape) {
      cs.shapeDirty = true;
      // The old compound must let go of the old shape before it is replaced.
      if (wasInCompound && oldOwner->state()->inWorld) rebuildBody(*oldOwner);
      buildColliderShape(*c, c->transform().lossyScale(), cs);
    }
    if (wasInCompound) oldOwner->state()->dirty = true;
    if (own)
      addOwnObject(*c);
    else
      owner->state()->dirty = true;
    cs.placed = true;
  }
}

// Remakes the compound, mass, inertia, flags and pose but keeps the btRigidBody itself, so its
// velocity and pointers to it survive. The body leaves the world first and is added again at the
// end, because Bullet files it by flags and bounds on entry. A collider passed as without is left
// out.
void PhysicsWorld::rebuildBody(RigidBody& rb, Collider* without) {
  WorldState& s = *state_;
  BodyState& bs = *rb.state();
  bs.dirty = false;
  if (!bs.body) {
    bs.compound = std::make_unique<btCompoundShape>(true, 4);
    bs.nearStatics.objects.reserve(16);  // room for a fast body's first sweeps
    btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, bs.compound.get(), btVector3(1, 1, 1));
    bs.body = std::make_unique<btRigidBody>(info);
    bs.body->setUserPointer(&bs.tag);
    // Initial velocities apply only here, at creation; a later rebuild keeps whatever motion the
    // body has.
    bs.body->setLinearVelocity(toBt(rb.initialVelocity_));
    bs.body->setAngularVelocity(toBt(rb.initialAngularVelocity_));
  }
  btRigidBody& b = *bs.body;
  // Its joints are built on the old centre of mass: they hold again at the next step.
  releaseJointsOf(s, &rb);
  if (bs.inWorld) s.world.removeRigidBody(&b);
  bs.inWorld = false;
  while (bs.compound->getNumChildShapes() > 0) bs.compound->removeChildShapeByIndex(bs.compound->getNumChildShapes() - 1);
  bs.children.clear();

  Vec3 P = rb.transform().position();
  Quat R = rb.transform().rotation();
  Quat Rinv = R.inverse();
  struct Child {
    Collider* c;
    Vec3 pos;
    Quat rot;
    float weight;
  };
  Child kids[64];
  int n = 0;
  float totalWeight = 0;
  for (Collider* c : s.colliders) {
    ColliderState& cs = *c->state();
    // Triggers are left out, as they have objects of their own, and so is any collider whose shape
    // is missing or awaiting replacement. The fixed array takes 64 children at most.
    if (c == without || cs.owner != &rb || c->isTrigger() || !cs.live || !cs.shape || cs.shapeDirty || n == 64) continue;
    Transform& t = c->transform();
    Quat q = t.rotation();
    float w = cs.volume > 0 ? cs.volume : 1e-3f;
    kids[n++] = {c, Rinv * (t.position() + q * cs.offset - P), Rinv * q, w};
    totalWeight += w;
  }
  Vec3 com{};
  if (rb.centerOfMassSet_) {
    com = rb.centerOfMass_;
  } else if (n > 0) {
    // Mass is spread by volume: weights 1 and 3 at x = 0 and x = 4 put the centre at x = 3.
    for (int i = 0; i < n; ++i) com += kids[i].pos * (kids[i].weight / totalWeight);
  }
  Vec3 inertia{};
  float m = rb.mass();
  for (int i = 0; i < n; ++i) {
    ColliderState& cs = *kids[i].c->state();
    float mi = m * kids[i].weight / totalWeight;
    btVector3 li(0, 0, 0);
    if (cs.shape->isConvex()) {
      cs.shape->calculateLocalInertia(mi, li);
    } else {
      // A non-convex shape gets the inertia of a solid box filling its bounds: about each axis,
      // mass / 12 times the sum of the other two sides squared.
      btVector3 lo, hi;
      cs.shape->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 d = hi - lo;
      li = btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(), d.x() * d.x() + d.y() * d.y()) * (mi / 12);
    }
    btMatrix3x3 rm(toBt(kids[i].rot));
    Vec3 d = kids[i].pos - com;
    for (int k = 0; k < 3; ++k) {
      float v = 0;
      // The diagonal of R I Rᵀ: the child's own inertia seen along the body's axes. Off-diagonal
      // terms are dropped, as Bullet keeps only a diagonal.
      for (int j = 0; j < 3; ++j) v += rm[k][j] * rm[k][j] * li[j];
      inertia[k] += v;
    }
    // Parallel axis theorem: 2 kg sitting 3 m up the y axis from the centre adds 18 about x and z
    // and nothing about y.
    inertia += Vec3{d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y} * mi;
  }
  if (n == 0) inertia = Vec3{1, 1, 1} * (m / 6);
  if (rb.inertiaSet_) inertia = rb.inertiaTensor_;
  for (int i = 0; i < n; ++i) {
    // Child positions are shifted so that the compound's origin is the centre of mass, which is
    // where Bullet assumes it to be.
    bs.compound->addChildShape(btTransform(toBt(kids[i].rot), toBt(kids[i].pos - com)), kids[i].c->state()->shape.get());
    bs.children.push_back(kids[i].c);
  }
  bs.compound->recalculateLocalAabb();
  b.setCollisionShape(n > 0 ? static_cast<btCollisionShape*>(bs.compound.get()) : &s.emptyShape);
  bs.com = com;
  bs.inertia = inertia;

  Object& obj = rb.gameObject();
  RigidbodyConstraints c = rb.constraints();
  bool kinematic = rb.isKinematic();
  bs.tag = ObjectTag{nullptr, &rb, true, !kinematic, obj.layer(), Physics::collisionMask(obj.layer())};
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.setMassProps(0, btVector3(0, 0, 0));
    // Without a shape it meets nothing: asleep, Bullet leaves it out of its bounds and motion
    // passes (a rag doll carried on its animation, colliders off). Its pose is still pushed each
    // step, for its joints.
    b.forceActivationState(n > 0 ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  } else {
    b.setMassProps(m, toBt(inertia));
    // A zero inverse inertia means no torque can turn the body about that axis, which is how
    // single axes are frozen. removeFrozenSpin clears the spin already there.
    btVector3 inv(inertia.x > 0 ? 1 / inertia.x : 0, inertia.y > 0 ? 1 / inertia.y : 0, inertia.z > 0 ? 1 / inertia.z : 0);
    if (any(c & RigidbodyConstraints::FreezeRotationX)) inv.setX(0);
    if (any(c & RigidbodyConstraints::FreezeRotationY)) inv.setY(0);
    if (any(c & RigidbodyConstraints::FreezeRotationZ)) inv.setZ(0);
    b.setInvInertiaDiagLocal(inv);
    if (b.getActivationState() == DISABLE_DEACTIVATION) b.forceActivationState(ACTIVE_TAG);
  }
  b.setCollisionFlags(flags);
  b.setFlags(any(c & RigidbodyConstraints::FreezeRotation) ? 0 : BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
  b.setLinearFactor(btVector3(any(c & RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                              any(c & RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                              any(c & RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
  b.setDamping(0, 0);
  b.setSleepingThresholds(0.1f, 0.1f);
  if (n > 0) {
    b.setFriction(kids[0].c->friction());
    b.setRestitution(kids[0].c->bounciness());
  }
  // Fast bodies sweep a sphere about their centre of mass between steps.
  float ccd = rb.ccdRadius();
  if (ccd < 0 && n > 0 && !kinematic) {
    btVector3 lo, hi;
    bs.compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 half = (hi - lo) * 0.5f;
    ccd = std::max(0.0f, std::min({half.x(), half.y(), half.z()}));
  }
  b.setCcdMotionThreshold(ccd > 0 ? ccd : 0);
  b.setCcdSweptSphereRadius(ccd > 0 ? ccd * 0.9f : 0);

  // Bullet's pose is that of the centre of mass, the transform's that of the object's origin;
  // fixedStep undoes this shift when it writes back.
  btTransform t(toBt(R), toBt(P + R * com));
  b.setCenterOfMassTransform(t);
  bs.lastPosition = P;
  bs.lastRotation = R;
  removeFrozenSpin(rb, b);
  // Bullet's mask is left wide open; OverlapFilter makes the real choice from the tags.
  s.world.addRigidBody(&b, kinematic ? btBroadphaseProxy::KinematicFilter : btBroadphaseProxy::DefaultFilter,
                       btBroadphaseProxy::AllFilter);
  bs.inWorld = true;
  if (!kinematic) b.activate(true);
  sprungMassesChanged(rb);
}

void PhysicsWorld::sprungMassesChanged(RigidBody& rb) {
  // Each wheel carries a share of the body's weight: the shares sum to 1 and balance about the
  // centre of mass (the smallest such shares, clamped to be non-negative).
  BodyState& bs = *rb.state();
  // runWheels goes through this list too, so it must be refreshed whenever a wheel changes body.
  bs.wheels.clear();
  for (WheelCollider* w : state_->wheels)
    if (w->isActiveAndEnabled() && w->attachedRigidbody() == &rb) bs.wheels.push_back(w);
  size_t n = bs.wheels.size();
  if (n == 0) return;
  Quat Rinv = rb.transform().rotation().inverse();
  Vec3 P = rb.transform().position();
  double x[16] = {}, z[16] = {};
  size_t m = std::min<size_t>(n, 16);
  for (size_t i = 0; i < m; ++i) {
    Vec3 local = Rinv * (bs.wheels[i]->transform().position() - P) - bs.com;
    x[i] = local.x;
    z[i] = local.z;
  }
  // Minimum-norm weights w with sum w = 1, sum w x = 0, sum w z = 0: w = Aᵀ (A Aᵀ)⁻¹ b.
  double a[3][3] = {};
  for (size_t i = 0; i < m; ++i) {
    double row[3] = {1, x[i], z[i]};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[r][c] += row[r] * row[c];
  }
  double w[16];
  double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  bool solved = false;
  if (std::fabs(det) > 1e-9) {
    // y = (A Aᵀ)⁻¹ e1: the first column of the inverse.
    double y0 = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    double y1 = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det;
    double y2 = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    // Wheels at x = ±1 with z = 1.5 in front and z = -1 behind give y = (0.26, 0, -0.04): each
    // front wheel bears 0.2 and each rear one 0.3, which sums to 1 and balances, 0.4 * 1.5 = 0.6 *
    // 1.
    for (size_t i = 0; i < m; ++i) w[i] = y0 + y1 * x[i] + y2 * z[i];
    solved = true;
  } else {
    // Wheels in a line (a bike): balance along the line's longest direction only.
    double sx = 0, sz = 0;
    for (size_t i = 0; i < m; ++i) {
      sx += x[i] * x[i];
      sz += z[i] * z[i];
    }
    double* d = sz >= sx ? z : x;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < m; ++i) {
      s1 += d[i];
      s2 += d[i] * d[i];
    }
    double dt = m * s2 - s1 * s1;
    if (std::fabs(dt) > 1e-9) {
      double y0 = s2 / dt, y1 = -s1 / dt;
      // A bike with wheels at 1 and -0.5 has s1 = 0.5, s2 = 1.25 and dt = 2.25, so the shares are
      // 1/3 and 2/3: the wheel nearer the centre carries more.
      for (size_t i = 0; i < m; ++i) w[i] = y0 + y1 * d[i];
      solved = true;
    }
  }
  double sum = 0;
  for (size_t i = 0; i < m; ++i) {
    // One wheel, or all of them on one spot, leaves both systems unsolved, and the shares are then
    // equal.
    if (!solved) w[i] = 1.0 / m;
    // A wheel cannot pull the body down, so negative shares become 0; dividing by sum below
    // restores the total.
    w[i] = std::max(0.0, w[i]);
    sum += w[i];
  }
  for (size_t i = 0; i < n; ++i)
    bs.wheels[i]->setSprungMass(i < m && sum > 0 ? static_cast<float>(rb.mass() * w[i] / sum) : rb.mass() / n);
}

void PhysicsWorld::refilter(Collider& c) {
  WorldState& s = *state_;
  ColliderState& cs = *c.state();
  btCollisionObject* o = nullptr;
  if (cs.object && cs.inWorld)
    o = cs.object.get();
  else if (cs.owner && cs.owner->state()->inWorld)
    o = cs.owner->state()->body.get();
  // Pairs already found skip the filter: drop them so the next step asks again.
  if (o && o->getBroadphaseHandle())
    s.broadphase.getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(), &s.dispatcher);
}

// Tags hold a copy of the layer mask, so a changed table means writing them all again: bodies by a
// rebuild, own objects by removal and re-adding.
void PhysicsWorld::readdAll() {
  WorldState& s = *state_;
  for (RigidBody* b : s.bodies) b->state()->dirty = true;
  for (Collider* c : s.colliders)
    if (c->state()->object) {
      removeOwnObject(*c);
      addOwnObject(*c);
    }
}

// Carries moves made by game code into Bullet by comparing with the last pose exchanged, so a
// body's simulated motion, stored by fixedStep, does not count as a move. With shapeless false,
// bodies without children are passed over, as no query can hit them.
void PhysicsWorld::pushPoses(bool shapeless) {
  WorldState& s = *state_;
  for (RigidBody* rb : s.bodies) {
    BodyState& bs = *rb->state();
    if (!bs.inWorld || (!shapeless && bs.children.empty())) continue;
    // The tag copies the layer and Bullet may already have paired the body under it, so a new
    // layer means entering the world afresh. rebuildBody also sets the pose, hence the continue.
    if (rb->gameObject().layer() != bs.tag.layer) {
      rebuildBody(*rb);
      continue;
    }
    Vec3 p = rb->transform().position();
    Quat q = rb->transform().rotation();
    if (p == bs.lastPosition && q == bs.lastRotation) continue;
    // Game code moved the object: the body follows (kinematic bodies move there during the step).
    btTransform t(toBt(q), toBt(p + q * bs.com));
    if (rb->isKinematic()) {
      bs.body->setWorldTransform(t);
    } else {
      bs.body->setCenterOfMassTransform(t);
      bs.body->activate(true);
    }
    bs.lastPosition = p;
    bs.lastRotation = q;
  }
  for (Collider* c : s.colliders) {
    ColliderState& cs = *c->state();
    if (!cs.inWorld) continue;
    Object& obj = c->gameObject();
    if (obj.layer() != cs.tag.layer) {
      removeOwnObject(*c);
      addOwnObject(*c);
      continue;
    }
    Vec3 p = c->transform().position();
    Quat q = c->transform().rotation();
    if (p == cs.lastPosition && q == cs.lastRotation) continue;
    cs.object->setWorldTransform(btTransform(toBt(q), toBt(p + q * cs.offset)));
    // The step does not refresh the bounds of inactive objects, so without this call queries would
    // look for the collider in its old place.
    s.world.updateSingleAabb(cs.object.get());
    ++s.staticsVersion;
    cs.lastPosition = p;
    cs.lastRotation = q;
  }
}

void PhysicsWorld::sync() { syncWith(true); }
void PhysicsWorld::syncForQueries() { syncWith(false); }

void PhysicsWorld::syncWith(bool shapeless) {
  WorldState& s = *state_;
  bool rebuilt = false;
  if (s.matrixVersion != physicsMatrixVersion()) {
    s.matrixVersion = physicsMatrixVersion();
    readdAll();
    rebuilt = true;
  }
  if (s.structureDirty) {
    rebuilt = true;
    s.structureDirty = false;
    assignOwners();
    // Wheels get their body before the rebuilds below, which read attachedRigidbody to share out
    // the weight.
    for (WheelCollider* w : s.wheels) w->setBody(bodyOf(*w));
    for (RigidBody* b : s.bodies) b->state()->dirty = b->state()->dirty || !b->state()->inWorld;
    // Dirty bodies get this from rebuildBody; the others need it here in case a wheel came or
    // went.
    for (RigidBody* b : s.bodies)
      if (!b->state()->dirty) sprungMassesChanged(*b);
  }
  for (RigidBody* b : s.bodies)
    if (b->state()->dirty) {
      rebuildBody(*b);
      rebuilt = true;
    }
  // Every query syncs first; while nothing anywhere has moved since the last push, Bullet's poses
  // are current and the walk over every body and collider is skipped.
  const uint64_t now = Transform::sceneChanges();
  if (!rebuilt && (s.posesPushedAt == now || (!shapeless && s.shapePosesPushedAt == now))) return;
  pushPoses(shapeless);
  s.shapePosesPushedAt = now;
  // A full push also serves queries, but not the other way round: a query's push leaves shapeless
  // bodies behind, so it marks only shapePosesPushedAt.
  if (shapeless) s.posesPushedAt = now;
}

// ------------------------------------------------------------------ stepping

void PhysicsWorld::fixedStep(float dt) {
  WorldState& s = *state_;
  if (!(dt > 0) || !std::isfinite(dt)) return;
  sync();
  // Runs after sync, because a rebuild releases the joints of its body and they must be set up on
  // the new centre of mass.
  syncJoints(s);
  btVector3 g = toBt(Physics::gravity());
  for (RigidBody* rb : s.bodies) {
    BodyState& bs = *rb->state();
    if (!bs.inWorld) continue;
    btRigidBody& b = *bs.body;
    if (bs.hasMovePosition || bs.hasMoveRotation) {
      Vec3 p = bs.hasMovePosition ? bs.movePosition : bs.lastPosition;
      Quat q = bs.hasMoveRotation ? bs.moveRotation : bs.lastRotation;
      bs.hasMovePosition = bs.hasMoveRotation = false;
      btTransform t(toBt(q), toBt(p + q * bs.com));
      if (rb->isKinematic()) {
        b.setWorldTransform(t);
      } else {
        b.setCenterOfMassTransform(t);
        b.activate(true);
      }
      bs.lastPosition = p;
      bs.lastRotation = q;
      rb->transform().setPositionAndRotation(p, q);
      // Read back rather than kept from p and q: the transform may round on its way through the
      // parent, and pushPoses compares exactly.
      bs.lastPosition = rb->transform().position();
      bs.lastRotation = rb->transform().rotation();
    }
    if (rb->isKinematic()) continue;
    b.setGravity(rb->useGravity() ? g : btVector3(0, 0, 0));
    if (b.isActive()) {
      // Drag as the game tunes it: the share of the speed lost per second.
      if (rb->drag() > 0) b.setLinearVelocity(b.getLinearVelocity() * (1.0f / (1.0f + rb->drag() * dt)));
      if (rb->angularDrag() > 0) b.setAngularVelocity(b.getAngularVelocity() * (1.0f / (1.0f + rb->angularDrag() * dt)));
      removeFrozenSpin(*rb, b);
    }
    // Kept from before the solver runs: sideVelocity reports this velocity, and the check against
    // static geometry starts from the transform saved next.
    bs.preStepVelocity = fromBt(b.getLinearVelocity());
    bs.preStepTransform = b.getWorldTransform();
  }
  runWheels(dt);

  s.stepping = true;
  // One substep of exactly dt, so Bullet neither splits the step nor carries time over to the
  // next.
  s.world.stepSimulation(dt, 1, dt);
  s.stepping = false;
  ++steps_;

  // Fast bodies stop short at static geometry; bodies joined by joints stop together, or the
  // limb that meets a wall is left a step's travel behind the rest of the rag doll.
  for (RigidBody* rb : s.bodies) {
    BodyState& bs = *rb->state();
    bool moved = bs.inWorld && !rb->isKinematic() && bs.body->isActive();
    // -1 marks bodies Bullet did not move: kinematic, asleep or out of the world. The loop below
    // skips them, so their transforms are not written.
    bs.stepShare = moved ? staticGeometryShare(s, bs, bs.preStepTransform) : -1;
  }
  shareMotionAcrossJoints(s);
  for (RigidBody* rb : s.bodies) {
    BodyState& bs = *rb->state();
    if (bs.stepShare < 0) continue;
    btRigidBody& b = *bs.body;
    keepShareOfMotion(s, bs, bs.preStepTransform, bs.stepShare);
    removeFrozenSpin(*rb, b);
    btVector3 w = b.getAngularVelocity();
    float maxW = rb->maxAngularVelocity();
    if (w.length2() > maxW * maxW) b.setAngularVelocity(w * (maxW / w.length()));
    const btTransform& t = b.getWorldTransform();
    Quat q = fromBt(t.getRotation()).normalized();
    Vec3 p = fromBt(t.getOrigin()) - q * bs.com;
    rb->transform().setPositionAndRotation(p, q);
    bs.lastPosition = rb->transform().position();
    bs.lastRotation = rb->transform().rotation();
  }
}

namespace {
// Collects what the wheel rays of one body may touch, leaving out triggers and the body's own
// parts. Returning true keeps the search going even when the array is full, and overflow then
// records that the list is incomplete.
struct GroundGather : btBroadphaseAabbCallback {
  WheelGround& out;
  const RigidBody* own;
  explicit GroundGather(WheelGround& g, const RigidBody* o) : out(g), own(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjectTag* t = tagOf(o);
    if (!t || t->body == own || (t->collider && t->collider->isTrigger())) return true;
    if (out.count == WheelGround::kMax)
      out.overflow = true;
    else
      out.objects[out.count++] = o;
    return true;
  }
};
}  // namespace

void PhysicsWorld::runWheels(float dt) {
  // One broadphase query per body covers all its wheel rays; each ray then tests only those objects.
  WorldState& s = *state_;
  for (RigidBody* rb : s.bodies) {
    BodyState& bs = *rb->state();
    if (bs.wheels.empty() || !bs.inWorld) continue;
    btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
    for (WheelCollider* w : bs.wheels) {
      Vec3 a, b;
      w->suspensionRay(a, b);
      lo.setMin(toBt(a));
      lo.setMin(toBt(b));
      hi.setMax(toBt(a));
      hi.setMax(toBt(b));
    }
    WheelGround ground;
    GroundGather gather(ground, rb);
    s.broadphase.aabbTest(lo, hi, gather);
    for (WheelCollider* w : bs.wheels)
      if (w->isActiveAndEnabled()) w->simulate(*this, dt, &ground);
  }
  for (WheelCollider* w : s.wheels)
    if (w->isActiveAndEnabled() && !w->attachedRigidbody()) w->clearContact();
}

void PhysicsWorld::afterFixedStep() {
  collectContacts();
  dispatchContacts();
}

// ------------------------------------------------------------------ contacts

void PhysicsWorld::collectContacts() {
  WorldState& s = *state_;
  s.current.clear();
  s.points.clear();
  int manifolds = s.dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = s.dispatcher.getManifoldByIndexInternal(i);
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    if (!tagOf(o0) || !tagOf(o1)) continue;
    // Pairs are searched for only from here on, so a compound's children can split one manifold
    // into several pairs without a walk over the earlier ones.
    size_t first = s.current.size();
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      if (pt.getDistance() > 0) continue;
      Collider* a = colliderOf(o0, pt.m_index0);
      Collider* b = colliderOf(o1, pt.m_index1);
      if (!a || !b || a == b || !a->state()->live || !b->state()->live) continue;
      ContactPair* pair = nullptr;
      for (size_t j = first; j < s.current.size(); ++j)
        if (s.current[j].a == a && s.current[j].b == b) pair = &s.current[j];
      if (!pair) {
        ContactPair np;
        np.a = a;
        np.b = b;
        np.key = pairKey(a, b);
        np.trigger = a->isTrigger() || b->isTrigger();
        np.relativeVelocity = sideVelocity(a) - sideVelocity(b);
        s.current.push_back(np);
        pair = &s.current.back();
      }
      if (pair->trigger) continue;
      // Points are kept in pair order: a pair's points are contiguous because a manifold's
      // points are handled together and new pairs go to the end.
      if (pair->pointCount == 0) pair->firstPoint = static_cast<uint32_t>(s.points.size());
      // Say the first pair has its point at 0 and the second at 1: a further point for the first
      // would land at 2, not at 0 + 1, and is skipped.
      if (pair->firstPoint + pair->pointCount != s.points.size()) continue;  // interleaved children: keep the first run
      ContactPoint cp;
      cp.point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
      cp.normal = fromBt(pt.m_normalWorldOnB);
      cp.thisCollider = a;
      cp.otherCollider = b;
      cp.separation = pt.getDistance();
      s.points.push_back(cp);
      ++pair->pointCount;
      // This is the impulse on a, since the normal points from b to a; deliver flips the sign for
      // the other side.
      pair->impulse += fromBt(pt.m_normalWorldOnB) * pt.getAppliedImpulse();
    }
  }
}

namespace {

enum class Phase3 { Enter, Stay, Exit };

// Calls `fn` on every enabled component of the collider's object and of its body's object.
template <class Fn>
void forRecipients(Collider& self, Fn&& fn) {
  Object* objs[2] = {&self.gameObject(), nullptr};
  if (RigidBody* b = self.attachedRigidbody(); b && &b->gameObject() != objs[0]) objs[1] = &b->gameObject();
  for (Object* o : objs) {
    if (!o) continue;
    // Goes by index and reads the size each time, as a callback may add components and move the
    // list's storage.
    for (size_t i = 0; i < o->components().size(); ++i) {
      Component* c = o->components()[i].get();
      if (c->isActiveAndEnabled()) fn(*c);
    }
  }
}

}  // namespace

void PhysicsWorld::deliver(const ContactPair& p, int phase) {
  WorldState& s = *state_;
  Phase3 ph = static_cast<Phase3>(phase);
  for (int side = 0; side < 2; ++side) {
    Collider& self = side == 0 ? *p.a : *p.b;
    Collider& other = side == 0 ? *p.b : *p.a;
    // Checked again for each side, as a callback on the first may have removed a collider. Exit
    // still goes through, since a removed collider can be the very reason for it.
    if (phase != static_cast<int>(Phase3::Exit) && (!self.state()->live || !other.state()->live)) return;
    if (p.trigger) {
      forRecipients(self, [&](Component& c) {
        if (ph == Phase3::Enter)
          c.onTriggerEnter(other);
        else if (ph == Phase3::Stay)
          c.onTriggerStay(other);
        else
          c.onTriggerExit(other);
      });
      continue;
    }
    Collision& col = s.scratch;
    col.collider = &other;
    col.rigidbody = other.attachedRigidbody();
    col.gameObject = &other.gameObject();
    col.transform = &other.transform();
    col.relativeVelocity = side == 0 ? p.relativeVelocity : -p.relativeVelocity;
    col.impulse = side == 0 ? p.impulse : -p.impulse;
    col.contacts.clear();
    if (ph != Phase3::Exit)
      for (uint32_t i = 0; i < p.pointCount && p.firstPoint + i < s.points.size(); ++i) {
        ContactPoint cp = s.points[p.firstPoint + i];
        if (side == 1) {
          cp.normal = -cp.normal;
          std::swap(cp.thisCollider, cp.otherCollider);
        }
        col.contacts.push_back(cp);
      }
    forRecipients(self, [&](Component& c) {
      if (ph == Phase3::Enter)
        c.onCollisionEnter(col);
      else if (ph == Phase3::Stay)
        c.onCollisionStay(col);
      else
        c.onCollisionExit(col);
    });
  }
}

// Compares this step's sorted keys with the last step's: a key in both is a stay, one only in the
// new list an enter, one only in the old list an exit.
void PhysicsWorld::dispatchContacts() {
  WorldState& s = *state_;
  s.dispatching = true;
  s.currentKeys.clear();
  for (const ContactPair& p : s.current) s.currentKeys.push_back(p.key);
  std::sort(s.currentKeys.begin(), s.currentKeys.end());
  for (size_t i = 0; i < s.current.size(); ++i) {
    ContactPair p = s.current[i];
    bool stay = std::binary_search(s.previousKeys.begin(), s.previousKeys.end(), p.key);
    deliver(p, static_cast<int>(stay ? Phase3::Stay : Phase3::Enter));
  }
  for (size_t i = 0; i < s.previous.size(); ++i) {
    ContactPair p = s.previous[i];
    if (std::binary_search(s.currentKeys.begin(), s.currentKeys.end(), p.key)) continue;
    deliver(p, static_cast<int>(Phase3::Exit));
  }
  std::swap(s.previous, s.current);
  std::swap(s.previousKeys, s.currentKeys);
  s.dispatching = false;
  // Colliders that went away during the callbacks end their contacts now.
  while (!s.gone.empty()) {
    Collider* c = s.gone.back();
    s.gone.pop_back();
    endContactsOf(*c);
  }
}

void PhysicsWorld::colliderGone(Collider& c) {
  WorldState& s = *state_;
  // Pairs are being walked, and ending contacts would erase from the same lists, so the collider
  // waits until the walk is over.
  if (s.dispatching) {
    s.gone.push_back(&c);
    return;
  }
  endContactsOf(c);
}

void PhysicsWorld::endContactsOf(Collider& c) {
  WorldState& s = *state_;
  bool any = false;
  for (const ContactPair& p : s.previous) any = any || involves(p, &c);
  if (!any) return;
  // Take the pairs out first: an exit callback may switch off more colliders.
  std::vector<ContactPair> ended;
  for (const ContactPair& p : s.previous)
    if (involves(p, &c)) ended.push_back(p);
  std::erase_if(s.previous, [&](const ContactPair& p) { return involves(p, &c); });
  // Rebuilt to match the shorter list; with the old keys left in, a collider switched on again
  // could get a stay instead of an enter.
  s.previousKeys.clear();
  for (const ContactPair& p : s.previous) s.previousKeys.push_back(p.key);
  std::sort(s.previousKeys.begin(), s.previousKeys.end());
  // Makes colliderGone queue the colliders that these callbacks switch off; the loop below then
  // ends their contacts in turn.
  s.dispatching = true;
  for (const ContactPair& p : ended) deliver(p, static_cast<int>(Phase3::Exit));
  s.dispatching = false;
  while (!s.gone.empty()) {
    Collider* g = s.gone.back();
    s.gone.pop_back();
    endContactsOf(*g);
  }
}

[[maybe_unused]] static const bool kBulletPools = useBulletMemoryPools();
// Registered while the program loads, so the engine can make the physics system without a call
// from game code.
[[maybe_unused]] static const bool kPhysicsFactory = registerSystemFactory(
    SystemOrder::Physics, [](Engine& engine, const RunOptions&) { engine.addSystem(std::make_unique<PhysicsWorld>()); });

}  // namespace platform
