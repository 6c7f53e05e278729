/*
 * Moves a rider between sitting on his bike and lying off it as a rag doll, with timer as the
 * deciding state. On each frame onFrame first asks impact whether to throw him, which refills
 * timer, then lets his parts collide with the bike once clearOfBike agrees, and on reaching zero
 * seats him again. The animator is fed only while it is enabled, so a throw also stops the pose
 * values and the inverse kinematics of onIkPass. onCreate has to run first, because it records the
 * saddle pose and the collider lists that the later steps use.
 */
#include "vehicles/bike/bike_animation.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/data/registry.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/bike/bike_control.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;
using bike_math::towards;

namespace {
// Shared by impact and by the steering pose in onFrame, so a change here moves both.
constexpr float kThrowSpeed = 50;
constexpr float kRecoveryLift = 10000;  // N for one step: a small hop onto the wheels

// Bodies and colliders of the rider: the root and every active object below it.
template <class F>
void forEachPart(Transform& t, F&& fn) {
  // An inactive object ends the walk for its whole subtree, since nothing below it can be active
  // either.
  if (!t.gameObject().activeInHierarchy()) return;
  fn(t.gameObject());
  for (Transform* c : t.children()) forEachPart(*c, fn);
}
}  // namespace

void BikeAnimation::DisableRagdoll(bool active) {
  Transform* root = player.get();
  // The first call gets past this test whatever its argument, because ragdollKnown_ is still
  // false; later calls with an unchanged setting end here.
  if (!root || (ragdollKnown_ && ragdollOn_ == active)) return;
  ragdollKnown_ = true;
  ragdollOn_ = active;
  forEachPart(*root, [active](Object& o) {
    for (const auto& c : o.components()) {
      if (auto* body = dynamic_cast<RigidBody*>(c.get())) body->setIsKinematic(!active);
      if (auto* col = dynamic_cast<Collider*>(c.get())) col->setEnabled(active);
    }
  });
}

void BikeAnimation::onCreate() {
  if (Transform* bike = myBike.get()) {
    BikeScript = bike->gameObject().getComponent<BikeControl>();
    bikeRigidbody = bike->gameObject().getComponent<RigidBody>();
  }
  if (Transform* p = player.get()) {
    animator = p->gameObject().getComponent<Animator>();
    // The seat is taken from the authored pose, before anything can throw him; onFrame puts him
    // back to exactly these local values.
    myPosition = p->localPosition();
    myRotation = p->localRotation();
  }
  DisableRagdoll(true);  // undone by the first frame
  // The parts only meet through their joints (a thigh pushing against the torso would tear him
  // apart), and his own bike only once he is clear of it (meetBike).
  if (Transform* p = player.get()) {
    std::vector<Collider*> parts = p->gameObject().getComponentsInChildren<Collider>(true);
    // Starting j at i + 1 visits each pair once and skips a part paired with itself: 11 parts give
    // 55 pairs.
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t j = i + 1; j < parts.size(); ++j) Physics::ignoreCollision(*parts[i], *parts[j]);
    parts_.assign(parts.begin(), parts.end());
    // A rider placed under the bike is found by this search too. His own parts must stay out of
    // the list, or meetBike(true) would switch their collisions with each other back on.
    if (Transform* bike = myBike.get())
      for (Collider* c : bike->gameObject().getComponentsInChildren<Collider>(true))
        if (std::find(parts.begin(), parts.end(), c) == parts.end()) bikeColliders_.emplace_back(c);
  }
  // Set to the opposite first, because meetBike returns early when the state already matches and
  // the field starts as false.
  meetsBike_ = true;
  meetBike(false);
}

void BikeAnimation::meetBike(bool meet) {
  // Riding calls this on every frame, and without the early return each call would go through
  // every pairing of a part with a bike collider.
  if (meetsBike_ == meet) return;
  meetsBike_ = meet;
  for (const Ref<Collider>& part : parts_)
    for (const Ref<Collider>& c : bikeColliders_)
      if (part && c) Physics::ignoreCollision(*part, *c, !meet);
}

namespace {
// A part's shape as a few balls (world centre, radius): a capsule's two end balls and its middle,
// a ball, or a box's centre, corners and face centres.
template <class F>
void shapeBalls(const Collider& c, F&& fn) {
  const Transform& t = c.transform();
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    Vec3 axis;
    // Half the length of the straight section, in the capsule's own space: height 1.8 and radius
    // 0.3 put the end balls 0.6 from the centre. A capsule no taller than its diameter gives 0, so
    // its three balls coincide.
    axis[cap->direction()] = std::max(cap->height() / 2 - cap->radius(), 0.0f);
    for (float k : {-1.0f, 0.0f, 1.0f}) fn(t.transformPoint(cap->center() + axis * k), cap->radius());
  } else if (auto* ball = dynamic_cast<const SphereCollider*>(&c)) {
    fn(t.transformPoint(ball->center()), ball->radius());
  } else if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    Vec3 h = box->size() * 0.5f;
    // Of the 27 grid points the test keeps 15: the 8 corners, where no coordinate is 0, and the
    // centre and 6 face centres, where at least two are. The 12 edge midpoints, with a single 0,
    // are dropped.
    for (int x = -1; x <= 1; ++x)
      for (int y = -1; y <= 1; ++y)
        for (int z = -1; z <= 1; ++z)
          if (x * y * z != 0 || (x == 0) + (y == 0) + (z == 0) >= 2)
            fn(t.transformPoint(box->center() + Vec3{h.x * x, h.y * y, h.z * z}), 0.0f);
  } else {
    // Other shapes become one ball around the centre of their bounds with the largest half extent
    // as radius: extents of 0.2, 0.5 and 0.3 give 0.5.
    Bounds b = c.bounds();
    fn(b.center, std::max({b.extents.x, b.extents.y, b.extents.z}));
  }
}

// Whether a ball reaches into the bike's box or wheel ball.
bool reaches(const Collider& c, Vec3 p, float r) {
  const Transform& t = c.transform();
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    // Working in the box's own space lets a rotated box be measured axis by axis. With a half
    // width of 0.5, a centre at x = 0.7 and within the other two sides is 0.2 outside, so a ball
    // of radius 0.3 reaches in.
    Vec3 q = t.inverseTransformPoint(p) - box->center(), h = box->size() * 0.5f;
    Vec3 out{std::max(std::fabs(q.x) - h.x, 0.0f), std::max(std::fabs(q.y) - h.y, 0.0f), std::max(std::fabs(q.z) - h.z, 0.0f)};
    return out.magnitude() < r;
  }
  if (auto* ball = dynamic_cast<const SphereCollider*>(&c))
    return (t.transformPoint(ball->center()) - p).magnitude() < r + ball->radius();
  return true;  // a shape not measured here: he stays passing through
}
}  // namespace

// One touching part is enough for false, while missing or disabled colliders on either side do not
// count. With no parts at all the answer is true.
bool BikeAnimation::clearOfBike() const {
  for (const Ref<Collider>& part : parts_) {
    if (!part || !part->enabled()) continue;
    bool clear = true;
    shapeBalls(*part, [&](Vec3 p, float r) {
      for (const Ref<Collider>& c : bikeColliders_)
        if (c && c->enabled() && reaches(*c, p, r)) clear = false;
    });
    if (!clear) return false;
  }
  return true;
}

bool BikeAnimation::impact() const {
  BikeControl* bike = BikeScript.get();
  Transform* point = eventPoint.get();
  if (!bike || !point || bike->speed <= kThrowSpeed) return false;
  // In the air the ray tips down by about 14 degrees, a quarter down for each unit ahead, so a
  // surface the bike is dropping towards counts as well.
  Vec3 direction = bike->grounded ? point->forward() : point->transformDirection({0, -0.25f, 1});
  RaycastHit hit;
  // Triggers (pickups, checkpoints) are passed through, not crashed into.
  if (!Physics::raycast(point->position(), direction.normalized(), hit, 1.0f, Physics::defaultRaycastLayers,
                        QueryTriggerInteraction::Ignore))
    return false;
  if (!hit.collider) return false;
  // Comparing roots keeps the bike from crashing into a collider of its own hierarchy.
  return &hit.collider->transform().root() != &const_cast<BikeAnimation*>(this)->transform().root();
}

void BikeAnimation::onFrame() {
  BikeControl* bike = BikeScript.get();
  Transform* rider = player.get();
  if (!bike || !rider) return;
  const float dt = Time::deltaTime();
  Animator* anim = animator.get();
  // The comparisons with exactly 0 rely on towards stopping at its target instead of stepping past
  // it.
  if (timer != 0) timer = towards(timer, 0, dt);

  if (impact()) {
    // He has a parent only while seated. A further impact while he is off restarts the rest time
    // but neither replays the sound nor changes his motion.
    bool thrown = rider->parent() != nullptr;
    if (thrown) {
      if (AudioSource* s = crashSound.get()) s->play();
      rider->setParent(nullptr, true);
    }
    // This comes before the velocities are handed out, because a kinematic body is not carried
    // along by a velocity.
    DisableRagdoll(true);
    // He flies on with the bike's motion instead of dropping where he sat or keeping the spin
    // the riding poses gave his parts.
    if (RigidBody* rb = bikeRigidbody.get(); rb && thrown)
      forEachPart(*rider, [v = rb->velocity(), w = rb->angularVelocity()](Object& o) {
        if (auto* body = o.getComponent<RigidBody>()) {
          body->setVelocity(v);
          body->setAngularVelocity(w);
        }
      });
    // An enabled animator would go on writing riding poses over the falling body.
    if (anim) anim->setEnabled(false);
    bike->crash = true;
    timer = RestTime;
  }
  // The clearance test stops running once it has succeeded, as meetsBike_ stays true until he is
  // seated.
  if (timer != 0 && !meetsBike_ && clearOfBike()) meetBike(true);

  // This block runs on every riding frame and not only on the return, which holds him to the
  // recorded seat. Only the crash part inside it is limited to once per crash.
  if (timer == 0) {
    if (anim) anim->setEnabled(true);
    DisableRagdoll(false);
    if (Transform* body = bike->bikeSetting.MainBody.get()) rider->setParent(body, false);
    rider->setLocalPosition(myPosition);
    rider->setLocalRotation(myRotation);
    meetBike(false);
    if (bike->crash) {
      if (RigidBody* rb = bikeRigidbody.get()) {
        // With a 200 kg bike and a step of 0.02 s this adds 10000 * 0.02 / 200 = 1 m/s upwards.
        rb->addForce({0, kRecoveryLift, 0}, ForceMode::Force);
        // Only the heading is kept; zero pitch and roll stand the bike up.
        rb->moveRotation(Quat::euler(0, transform().eulerAngles().y, 0));
      }
      bike->crash = false;
    }
  }

  if (anim && anim->enabled()) {
    // This reads the rider's own grounded, which outlasts a short hop, and not the bike's.
    // Otherwise the lean eases out at 10 per second, so a full 1 is gone in 0.1 s.
    if (bike->speed > kThrowSpeed && grounded)
      steer = bike->steer;
    else
      steer = towards(steer, 0, 10 * dt);
    if (bike->grounded) {
      grounded = true;
      groundedTime = 2;
    } else {
      // From 2 at 10 per second the grace lasts 0.2 s, so a bump shorter than that does not
      // trigger the airborne pose.
      groundedTime = towards(groundedTime, 0, 10 * dt);
      if (groundedTime == 0) grounded = false;
    }
    // Reversing is shown by the sign: a bike going backwards at 12 gives -12, which onIkPass also
    // uses.
    speed = bike->currentGear <= 0 && bike->Backward ? -bike->speed : bike->speed;
    anim->setFloat("speed", speed);
    anim->setFloat("right", steer);
    anim->setBool("grounded", grounded);
  }
}

void BikeAnimation::onIkPass() {
  Animator* anim = animator.get();
  BikeControl* bike = BikeScript.get();
  if (!anim || !anim->enabled() || !bike) return;
  if (!ikActive) {
    anim->setIKPositionWeight(AvatarIKGoal::RightHand, 0);
    anim->setIKRotationWeight(AvatarIKGoal::RightHand, 0);
    return;
  }
  for (AvatarIKGoal g : {AvatarIKGoal::RightHand, AvatarIKGoal::LeftHand, AvatarIKGoal::RightFoot, AvatarIKGoal::LeftFoot}) {
    anim->setIKPositionWeight(g, 1);
    anim->setIKRotationWeight(g, 1);
  }
  auto reach = [anim](AvatarIKGoal g, const Ref<Transform>& target) {
    // A goal whose target is missing is passed over, so an unassigned point does no harm to the
    // other limbs.
    if (Transform* t = target.get()) {
      anim->setIKPosition(g, t->position());
      anim->setIKRotation(g, t->rotation());
    }
  };
  reach(AvatarIKGoal::LeftHand, IKPoints.leftHand);
  // At a speed of 40 all four limbs get their targets, at 20 the left foot gets none, and
  // reversing at 5 leaves only the left hand with one.
  if (speed > -1) {
    reach(AvatarIKGoal::RightHand, IKPoints.rightHand);
    reach(AvatarIKGoal::RightFoot, IKPoints.rightFoot);
    if (bike->speed > 30) reach(AvatarIKGoal::LeftFoot, IKPoints.leftFoot);
  }
}

SKIDLINE_RECORD(IKPointsClass) {
  platform::dumpedField(r, "rightHand", &IKPointsClass::rightHand);
  platform::dumpedField(r, "leftHand", &IKPointsClass::leftHand);
  platform::dumpedField(r, "rightFoot", &IKPointsClass::rightFoot);
  platform::dumpedField(r, "leftFoot", &IKPointsClass::leftFoot);
}

// The quoted names are separate from the C++ identifiers, so renaming a member does not rename its
// registered field.
void BikeAnimation::registerFields(TypeBuilder<BikeAnimation>& r) {
  platform::dumpedField(r, "ikActive", &BikeAnimation::ikActive);
  platform::dumpedField(r, "RestTime", &BikeAnimation::RestTime);
  platform::dumpedField(r, "IKPoints", &BikeAnimation::IKPoints);
  platform::dumpedField(r, "myBike", &BikeAnimation::myBike);
  platform::dumpedField(r, "player", &BikeAnimation::player);
  platform::dumpedField(r, "eventPoint", &BikeAnimation::eventPoint);
  platform::dumpedField(r, "crashSound", &BikeAnimation::crashSound);
  platform::dumpedField(r, "timer", &BikeAnimation::timer);
  platform::dumpedField(r, "steer", &BikeAnimation::steer);
  platform::dumpedField(r, "speed", &BikeAnimation::speed);
  platform::dumpedField(r, "groundedTime", &BikeAnimation::groundedTime);
  platform::dumpedField(r, "grounded", &BikeAnimation::grounded);
  r.method("DisableRagdoll", &BikeAnimation::DisableRagdoll);
}

SKIDLINE_REGISTER(BikeAnimation, "BikeAnimation") { BikeAnimation::registerFields(r); }
