#include "platform/physics/joints.h"

#include <algorithm>

#include "platform/data/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world_state.h"

namespace platform {

namespace {
constexpr float kDegToRad = 0.017453293f;

// A rotation whose x axis is `axis` (Bullet's hinge and cone axes are x for cone-twist, z for hinges).
btQuaternion alongAxis(Vec3 axis, Vec3 frameAxis) {
  Vec3 a = axis.sqrMagnitude() > 1e-12f ? axis.normalized() : frameAxis;
  return toBt(Quat::fromToRotation(frameAxis, a));
}
}  // namespace

struct JointState {
  std::unique_ptr<btTypedConstraint> constraint;
  RigidBody* a = nullptr;
  RigidBody* b = nullptr;
  bool toBody = false;  // once held to a body, never to the world after that body is gone
  // The rest pose, kept from the first time the joint held: the pivot's frame in the connected
  // object's space (or the world's). Bodies rebuilt with another centre of mass (colliders
  // switched on for a rag doll) are held again at the same rest pose.
  bool framed = false;
  const RigidBody* framedTo = nullptr;
  Vec3 restPosition;
  Quat restRotation;
};

struct Joint::Frames {
  btRigidBody* a = nullptr;
  btRigidBody* b = nullptr;  // null: the world
  btTransform frameA, frameB;
};

Joint::Joint() : state_(std::make_unique<JointState>()) {}
Joint::~Joint() = default;

bool Joint::inForce() const { return state_->constraint != nullptr; }
bool Joint::uses(const RigidBody* body) const { return state_->constraint && (state_->a == body || state_->b == body); }

void Joint::onEnable() {
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) {
    auto& list = w->state().joints;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    registered_ = true;
  }
}

void Joint::onDisable() {
  if (!registered_) return;
  registered_ = false;
  if (PhysicsWorld* w = PhysicsWorld::of(engine())) {
    release(w->state());
    std::erase(w->state().joints, this);
  }
}
void Joint::onDestroy() { onDisable(); }

void Joint::release(WorldState& world) {
  if (!state_->constraint) return;
  world.world.removeConstraint(state_->constraint.get());
  state_->constraint.reset();
  state_->a = state_->b = nullptr;
}

void Joint::syncWithWorld(WorldState& world) {
  RigidBody* a = getComponent<RigidBody>();
  RigidBody* b = connectedBody.get();
  auto ready = [](RigidBody* r) { return r && r->isActiveAndEnabled() && r->state()->inWorld && r->state()->body; };
  bool ok = ready(a) && (b ? b != a && ready(b) : !state_->toBody);
  if (state_->constraint && (!ok || state_->a != a || state_->b != b)) release(world);
  if (!ok || state_->constraint) return;

  if (!state_->framed || state_->framedTo != b) {
    Transform& ta = a->transform();
    Quat q = ta.rotation();
    Vec3 pivot = ta.position() + q * anchor;  // unscaled, like the body frames
    if (b) {
      Quat inv = b->transform().rotation().inverse();
      pivot = inv * (pivot - b->transform().position());
      q = inv * q;
    }
    state_->framed = true;
    state_->framedTo = b;
    state_->restPosition = pivot;
    state_->restRotation = q;
  }
  // The body frames: Bullet's body origin is the centre of mass.
  Frames f;
  f.a = a->state()->body.get();
  f.frameA = btTransform(btQuaternion::getIdentity(), toBt(anchor - a->state()->com));
  Vec3 restB = state_->restPosition;
  if (b) {
    f.b = b->state()->body.get();
    restB -= b->state()->com;
  }
  f.frameB = btTransform(toBt(state_->restRotation), toBt(restB));
  state_->a = a;
  state_->b = b;
  state_->toBody = b != nullptr;
  build(*state_, f);
  // No more solver passes than the contacts get: the passes after the contacts' last would let
  // the joints push a rag doll's limbs into the ground under the weight of the rest of him.
  world.world.addConstraint(state_->constraint.get(), !enableCollision);
}

void HingeJoint::build(JointState& s, const Frames& f) {
  // Bullet's hinge turns about the frames' z axis.
  btTransform rot(alongAxis(axis, Vec3::forward()));
  btTransform fa = f.frameA * rot;
  btTransform fb = f.frameB * rot;
  std::unique_ptr<btHingeConstraint> h;
  if (f.b)
    h = std::make_unique<btHingeConstraint>(*f.a, *f.b, fa, fb);
  else
    h = std::make_unique<btHingeConstraint>(*f.a, fa);
  if (useLimits) h->setLimit(minAngle * kDegToRad, maxAngle * kDegToRad);
  s.constraint = std::move(h);
}

void ConeTwistJoint::build(JointState& s, const Frames& f) {
  // Bullet's cone runs along the frames' x axis.
  btTransform rot(alongAxis(axis, Vec3::right()));
  btTransform fa = f.frameA * rot;
  btTransform fb = f.frameB * rot;
  std::unique_ptr<btConeTwistConstraint> c;
  if (f.b)
    c = std::make_unique<btConeTwistConstraint>(*f.a, *f.b, fa, fb);
  else
    c = std::make_unique<btConeTwistConstraint>(*f.a, fa);
  float swing = std::clamp(swingLimit, 0.0f, 180.0f) * kDegToRad;
  c->setLimit(swing, swing, std::clamp(twistLimit, 0.0f, 180.0f) * kDegToRad);
  s.constraint = std::move(c);
}

void syncJoints(WorldState& world) {
  for (Joint* j : world.joints) j->syncWithWorld(world);
}

void shareMotionAcrossJoints(WorldState& world) {
  // A few passes carry the smallest share down a chain (a rag doll is a handful of joints deep).
  for (bool changed = true; changed;) {
    changed = false;
    for (Joint* j : world.joints) changed |= j->shareStepMotion();
  }
}

bool Joint::shareStepMotion() {
  if (!state_->constraint || !state_->b) return false;
  float& a = state_->a->state()->stepShare;
  float& b = state_->b->state()->stepShare;
  if (a < 0 || b < 0 || a == b) return false;
  a = b = std::min(a, b);
  return true;
}

void releaseJointsOf(WorldState& world, const RigidBody* body) {
  for (Joint* j : world.joints)
    if (!body || j->uses(body)) j->release(world);
}

template <class T>
void Joint::describe(TypeBuilder<T>& r) {
  r.field("connectedBody", &Joint::connectedBody);
  r.field("anchor", &Joint::anchor);
  r.field("axis", &Joint::axis);
  r.field("enableCollision", &Joint::enableCollision);
}

SKIDLINE_REGISTER(HingeJoint, "HingeJoint") {
  Joint::describe(r);
  r.field("useLimits", &HingeJoint::useLimits);
  r.field("minAngle", &HingeJoint::minAngle);
  r.field("maxAngle", &HingeJoint::maxAngle);
}

SKIDLINE_REGISTER(ConeTwistJoint, "ConeTwistJoint") {
  Joint::describe(r);
  r.field("swingLimit", &ConeTwistJoint::swingLimit);
  r.field("twistLimit", &ConeTwistJoint::twistLimit);
}

}  // namespace platform
