/*
 * Keeps a body's settings and carries velocities, forces and move requests from scene code to the
 * Bullet body held in state_. Changes to mass, inertia, centre of mass, constraints or the
 * kinematic flag are stored and marked dirty, and a registered body then reports to the
 * PhysicsWorld. Forces and velocities instead act on the Bullet body at once. While there is no
 * Bullet body, velocities are kept in the initial fields, which the getters read back, and forces
 * are dropped. Non-finite vectors are refused before they reach the state or Bullet.
 */
#include "platform/physics/rigid_body.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/physics/bullet_state.h"
#include "platform/physics/physics_world.h"

namespace platform {

namespace {
bool finite(Vec3 v) { return v.isFinite(); }
bool finite(Quat q) { return q.isFinite(); }

// Gives a per-axis multiplier, 0 for a frozen axis and 1 for a free one. FreezePositionY alone
// yields (1, 0, 1), which turns a velocity of (3, 5, 0) into (3, 0, 0).
btVector3 freezeFactor(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
  return {any(c & x) ? 0.0f : 1.0f, any(c & y) ? 0.0f : 1.0f, any(c & z) ? 0.0f : 1.0f};
}
}  // namespace

RigidBody::RigidBody() : state_(std::make_unique<BodyState>()) {}
RigidBody::~RigidBody() = default;

PhysicsWorld* RigidBody::world() const { return PhysicsWorld::of(engine()); }

// Returns true when the caller must drop the value. The warning is given once per body, whatever
// the kind of value, so a script that sends NaN every step does not flood the log.
bool RigidBody::refuse(const char* what, Vec3 v) const {
  if (finite(v)) return false;
  if (!warned_) {
    warned_ = true;
    Log::warning(std::string("RigidBody on '") + name() + "': ignored a non-finite " + what);
  }
  return true;
}

// The flag is set even on an unregistered body, so the change is not lost; only a registered one
// has a world to tell.
void RigidBody::dirtyShape() {
  state_->dirty = true;
  if (state_->registered)
    if (PhysicsWorld* w = world()) w->bodyChanged(*this);
}

void RigidBody::setMass(float kg) {
  // Zero is refused along with negatives because Bullet treats a body of mass 0 as immovable.
  if (!std::isfinite(kg) || kg <= 0) {
    Log::warning("RigidBody on '" + name() + "': mass must be a positive number; kept " + std::to_string(mass_));
    return;
  }
  mass_ = kg;
  dirtyShape();
}

void RigidBody::setDrag(float d) {
  // A negative drag becomes 0 and a non-finite one leaves the old value. No rebuild is asked for,
  // as drag does not affect the body's shape or mass.
  if (std::isfinite(d)) drag_ = std::max(0.0f, d);
}
void RigidBody::setAngularDrag(float d) {
  if (std::isfinite(d)) angularDrag_ = std::max(0.0f, d);
}
void RigidBody::setUseGravity(bool on) {
  useGravity_ = on;
  // Bullet does not integrate sleeping bodies, so without this a body at rest would not react to
  // the change.
  wakeUp();
}
void RigidBody::setIsKinematic(bool on) {
  if (on == isKinematic_) return;
  isKinematic_ = on;
  dirtyShape();
}

Vec3 RigidBody::centerOfMass() const {
  if (centerOfMassSet_ || !state_->live) return centerOfMass_;
  // Pending collider or mass changes can move the computed centre, so the world is synced before
  // the stored result is read. inertiaTensor does the same.
  if (PhysicsWorld* w = world()) w->sync();
  return state_->com;
}
void RigidBody::setCenterOfMass(Vec3 local) {
  if (refuse("centre of mass", local)) return;
  // The flag is tested too: the first explicit centre must take effect even if it equals the
  // stored value.
  if (centerOfMassSet_ && centerOfMass_ == local) return;  // set every step by vehicles: no rebuild
  centerOfMassSet_ = true;
  centerOfMass_ = local;
  dirtyShape();
}
void RigidBody::resetCenterOfMass() {
  centerOfMassSet_ = false;
  dirtyShape();
}

Vec3 RigidBody::inertiaTensor() const {
  if (inertiaSet_ || !state_->live) return inertiaTensor_;
  if (PhysicsWorld* w = world()) w->sync();
  return state_->inertia;
}
void RigidBody::setInertiaTensor(Vec3 d) {
  if (refuse("inertia tensor", d)) return;
  inertiaSet_ = true;
  inertiaTensor_ = {std::max(d.x, 0.0f), std::max(d.y, 0.0f), std::max(d.z, 0.0f)};
  dirtyShape();
}
void RigidBody::resetInertiaTensor() {
  inertiaSet_ = false;
  dirtyShape();
}

void RigidBody::setConstraints(RigidbodyConstraints c) {
  if (c == constraints_) return;
  constraints_ = c;
  dirtyShape();
}

void RigidBody::setMaxAngularVelocity(float w) {
  if (std::isfinite(w)) maxAngularVelocity_ = std::max(0.0f, w);
}

Vec3 RigidBody::velocity() const { return state_->body ? fromBt(state_->body->getLinearVelocity()) : initialVelocity_; }
void RigidBody::setVelocity(Vec3 v) {
  if (refuse("velocity", v)) return;
  if (!state_->body) {
    initialVelocity_ = v;
    return;
  }
  // Position freezes apply along world axes, so the factor multiplies the world velocity directly.
  state_->body->setLinearVelocity(toBt(v) * freezeFactor(constraints_, RigidbodyConstraints::FreezePositionX,
                                                         RigidbodyConstraints::FreezePositionY,
                                                         RigidbodyConstraints::FreezePositionZ));
  // Writing a zero velocity does not wake the body, so a script may do so every step and still let
  // it sleep.
  if (v.sqrMagnitude() > 0) state_->body->activate();
}

Vec3 RigidBody::angularVelocity() const {
  return state_->body ? fromBt(state_->body->getAngularVelocity()) : initialAngularVelocity_;
}
void RigidBody::setAngularVelocity(Vec3 w) {
  if (refuse("angular velocity", w)) return;
  if (!state_->body) {
    initialAngularVelocity_ = w;
    return;
  }
  btRigidBody& b = *state_->body;
  btMatrix3x3 basis = b.getWorldTransform().getBasis();
  // Rotation freezes apply about the body's own axes, so the velocity is turned into the body's
  // frame, masked and turned back. For a body rotated 90 degrees about z with FreezeRotationX, a
  // world velocity of (0, 2, 0) is (2, 0, 0) locally and is removed.
  btVector3 local = basis.transpose() * toBt(w);
  local *= freezeFactor(constraints_, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                        RigidbodyConstraints::FreezeRotationZ);
  b.setAngularVelocity(basis * local);
  if (w.sqrMagnitude() > 0) b.activate();
}

void RigidBody::addForce(Vec3 f, ForceMode mode) {
  if (refuse("force", f) || !state_->body || isKinematic_) return;
  btRigidBody& b = *state_->body;
  // Leaves before activate, so a zero force does not keep a resting body awake.
  if (f.sqrMagnitude() == 0) return;
  b.activate();
  // Bullet divides by mass, so the mass-free modes multiply by it first: at mass 1200, an
  // acceleration of 2 is applied as a force of 2400. Forces add up until the simulation steps,
  // while impulses change the velocity at once.
  switch (mode) {
    case ForceMode::Force: b.applyCentralForce(toBt(f)); break;
    case ForceMode::Acceleration: b.applyCentralForce(toBt(f) * mass_); break;
    case ForceMode::Impulse: b.applyCentralImpulse(toBt(f)); break;
    case ForceMode::VelocityChange: b.applyCentralImpulse(toBt(f) * mass_); break;
  }
}

void RigidBody::addRelativeForce(Vec3 f, ForceMode mode) {
  if (refuse("force", f)) return;
  addForce(rotation() * f, mode);
}

void RigidBody::addTorque(Vec3 t, ForceMode mode) {
  if (refuse("torque", t) || !state_->body || isKinematic_) return;
  if (t.sqrMagnitude() == 0) return;
  btRigidBody& b = *state_->body;
  b.activate();
  // Mass-free modes scale by the inertia the torque meets: I = (I⁻¹)⁻¹ about the torque's axis.
  auto inertiaScaled = [&](btVector3 v) {
    // The scaling is done per axis in the body's frame. With no rotation and an inertia of (2, 4,
    // 4), an input of (3, 0, 1) becomes a torque of (6, 0, 4).
    btMatrix3x3 basis = b.getWorldTransform().getBasis();
    btVector3 local = basis.transpose() * v;
    btVector3 inertia = toBt(state_->inertia);
    return basis * (local * inertia);
  };
  switch (mode) {
    case ForceMode::Force: b.applyTorque(toBt(t)); break;
    case ForceMode::Acceleration: b.applyTorque(inertiaScaled(toBt(t))); break;
    case ForceMode::Impulse: b.applyTorqueImpulse(toBt(t)); break;
    case ForceMode::VelocityChange: b.applyTorqueImpulse(inertiaScaled(toBt(t))); break;
  }
}

void RigidBody::addRelativeTorque(Vec3 t, ForceMode mode) {
  if (refuse("torque", t)) return;
  addTorque(rotation() * t, mode);
}

void RigidBody::addForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  if (refuse("force", f) || refuse("force position", p) || !state_->body || isKinematic_) return;
  if (f.sqrMagnitude() == 0) return;
  btRigidBody& b = *state_->body;
  b.activate();
  // Bullet wants the arm from the centre of mass, not a world point. With the centre at (0, 1, 0),
  // a force of (0, 0, 10) at (2, 1, 0) has the arm (2, 0, 0) and a torque of (0, -20, 0).
  btVector3 rel = toBt(p) - b.getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b.applyForce(toBt(f), rel); break;
    case ForceMode::Acceleration: b.applyForce(toBt(f) * mass_, rel); break;
    case ForceMode::Impulse: b.applyImpulse(toBt(f), rel); break;
    case ForceMode::VelocityChange: b.applyImpulse(toBt(f) * mass_, rel); break;
  }
}

Vec3 RigidBody::getPointVelocity(Vec3 p) const {
  if (!state_->body) return initialVelocity_;
  const btRigidBody& b = *state_->body;
  // Adds the spin's share to the linear velocity: turning at (0, 2, 0), a point 3 along x from the
  // centre of mass gains (0, 0, -6).
  return fromBt(b.getVelocityInLocalPoint(toBt(p) - b.getCenterOfMassPosition()));
}

Vec3 RigidBody::getRelativePointVelocity(Vec3 local) const { return getPointVelocity(transform().transformPoint(local)); }

void RigidBody::movePosition(Vec3 p) {
  if (refuse("position", p)) return;
  // Only records the target; the body does not move in this call, and a second request made before
  // the first is used replaces it.
  state_->hasMovePosition = true;
  state_->movePosition = p;
}

void RigidBody::moveRotation(Quat q) {
  if (!finite(q)) {
    // The value is known to be bad, so a NaN vector is passed just to share the once-only warning.
    refuse("rotation", {NAN, NAN, NAN});
    return;
  }
  state_->hasMoveRotation = true;
  state_->moveRotation = q.normalized();
}

// A live body answers with the pose kept in its state, not the transform's. addRelativeForce and
// addRelativeTorque turn their input by the same rotation.
Vec3 RigidBody::position() const { return state_->live ? state_->lastPosition : transform().position(); }
Quat RigidBody::rotation() const { return state_->live ? state_->lastRotation : transform().rotation(); }

Vec3 RigidBody::worldCenterOfMass() const {
  if (state_->body && state_->live) return fromBt(state_->body->getCenterOfMassPosition());
  return transform().transformPoint(centerOfMass_);
}

void RigidBody::sleep() {
  if (!state_->body || isKinematic_) return;
  // Motion is cleared first, so the body does not resume its old speed when something wakes it.
  state_->body->setLinearVelocity(btVector3(0, 0, 0));
  state_->body->setAngularVelocity(btVector3(0, 0, 0));
  state_->body->setActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
  if (state_->body && !isKinematic_) state_->body->activate(true);
}

bool RigidBody::isSleeping() const {
  if (!state_->body || !state_->live || isKinematic_) return false;
  int s = state_->body->getActivationState();
  return s == ISLAND_SLEEPING || s == DISABLE_SIMULATION;
}

void RigidBody::onCreate() {
  // Authored constraints come as a list and are merged into one mask, so duplicates or overlapping
  // names do no harm.
  for (RigidbodyConstraints c : authoredConstraints_) constraints_ = constraints_ | c;
  // The registered field writes mass_ directly, past the check in setMass, so the value is tested
  // again here.
  if (!std::isfinite(mass_) || mass_ <= 0) {
    Log::error("RigidBody on '" + name() + "': mass must be positive, found " + std::to_string(mass_) + "; using 1");
    mass_ = 1;
  }
}

void RigidBody::onEnable() {
  if (PhysicsWorld* w = world()) w->add(*this);
}
void RigidBody::onDisable() {
  if (PhysicsWorld* w = world()) w->remove(*this);
}
void RigidBody::onDestroy() {
  if (PhysicsWorld* w = world()) w->remove(*this);
}

void RigidBody::registerFields(TypeBuilder<RigidBody>& r) {
  r.field("mass", &RigidBody::mass_);
  r.field("drag", &RigidBody::drag_);
  r.field("angularDrag", &RigidBody::angularDrag_);
  r.field("useGravity", &RigidBody::useGravity_);
  r.field("isKinematic", &RigidBody::isKinematic_);
  r.field("centerOfMass", &RigidBody::centerOfMass_);
  // The velocity fields set starting values, not the running body's velocity.
  r.field("velocity", &RigidBody::initialVelocity_);
  r.field("angularVelocity", &RigidBody::initialAngularVelocity_);
  r.field("constraints", &RigidBody::authoredConstraints_);
  r.field("maxAngularVelocity", &RigidBody::maxAngularVelocity_);
  r.validate([](const RigidBody& b, std::string& e) {
    // Written as a negated comparison so that NaN, which fails every comparison, is rejected as
    // well; the drag test below relies on the same.
    if (!(b.mass_ > 0) || !std::isfinite(b.mass_)) {
      e = "mass: must be a positive number";
      return false;
    }
    if (!(b.drag_ >= 0) || !(b.angularDrag_ >= 0)) {
      e = "drag: must not be negative";
      return false;
    }
    return true;
  });
}

SKIDLINE_ENUM(RigidbodyConstraints, {{"none", RigidbodyConstraints::None},
                                     {"freezePositionX", RigidbodyConstraints::FreezePositionX},
                                     {"freezePositionY", RigidbodyConstraints::FreezePositionY},
                                     {"freezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                     {"freezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                     {"freezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                     {"freezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                     {"freezePosition", RigidbodyConstraints::FreezePosition},
                                     {"freezeRotation", RigidbodyConstraints::FreezeRotation},
                                     {"freezeAll", RigidbodyConstraints::FreezeAll}});

SKIDLINE_REGISTER(RigidBody, "RigidBody") { RigidBody::registerFields(r); }

}  // namespace platform
