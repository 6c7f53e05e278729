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
constexpr float kThrowSpeed = 50;
constexpr float kRecoveryLift = 10000;  // N for one step: a small hop onto the wheels

// Bodies and colliders of the rider: the root and every active object below it.
template <class F>
void forEachPart(Transform& t, F&& fn) {
  if (!t.gameObject().activeInHierarchy()) return;
  fn(t.gameObject());
  for (Transform* c : t.children()) forEachPart(*c, fn);
}
}  // namespace

void BikeAnimation::DisableRagdoll(bool active) {
  Transform* root = player.get();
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
    myPosition = p->localPosition();
    myRotation = p->localRotation();
  }
  DisableRagdoll(true);  // undone by the first frame
  // The parts only meet through their joints (a thigh pushing against the torso would tear him
  // apart), and his own bike only once he is clear of it (meetBike).
  if (Transform* p = player.get()) {
    std::vector<Collider*> parts = p->gameObject().getComponentsInChildren<Collider>(true);
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t j = i + 1; j < parts.size(); ++j) Physics::ignoreCollision(*parts[i], *parts[j]);
    parts_.assign(parts.begin(), parts.end());
    if (Transform* bike = myBike.get())
      for (Collider* c : bike->gameObject().getComponentsInChildren<Collider>(true))
        if (std::find(parts.begin(), parts.end(), c) == parts.end()) bikeColliders_.emplace_back(c);
  }
  meetsBike_ = true;
  meetBike(false);
}

void BikeAnimation::meetBike(bool meet) {
  if (meetsBike_ == meet) return;
  meetsBike_ = meet;
  for (const Ref<Collider>& part : parts_)
    for (const Ref<Collider>& c : bikeColliders_)
      if (part && c) Physics::ignoreCollision(*part, *c, !meet);
}

bool BikeAnimation::clearOfBike() const {
  // Each part as a ball about its bounds' centre (its largest half size: never smaller than the
  // part) against the bike's box and wheel balls in their own frames.
  for (const Ref<Collider>& part : parts_) {
    if (!part || !part->enabled()) continue;
    Bounds b = part->bounds();
    float r = std::max({b.extents.x, b.extents.y, b.extents.z});
    for (const Ref<Collider>& c : bikeColliders_) {
      if (!c || !c->enabled()) continue;
      Transform& t = c->transform();
      if (auto* box = dynamic_cast<BoxCollider*>(c.get())) {
        Vec3 p = t.inverseTransformPoint(b.center) - box->center(), h = box->size() * 0.5f;
        Vec3 out{std::max(std::fabs(p.x) - h.x, 0.0f), std::max(std::fabs(p.y) - h.y, 0.0f),
                 std::max(std::fabs(p.z) - h.z, 0.0f)};
        if (out.magnitude() < r) return false;
      } else if (auto* ball = dynamic_cast<SphereCollider*>(c.get())) {
        if ((t.transformPoint(ball->center()) - b.center).magnitude() < r + ball->radius()) return false;
      } else {
        return false;  // a shape not measured here: he stays passing through
      }
    }
  }
  return true;
}

bool BikeAnimation::impact() const {
  BikeControl* bike = BikeScript.get();
  Transform* point = eventPoint.get();
  if (!bike || !point || bike->speed <= kThrowSpeed) return false;
  Vec3 direction = bike->grounded ? point->forward() : point->transformDirection({0, -0.25f, 1});
  RaycastHit hit;
  // Triggers (pickups, checkpoints) are passed through, not crashed into.
  if (!Physics::raycast(point->position(), direction.normalized(), hit, 1.0f, Physics::defaultRaycastLayers,
                        QueryTriggerInteraction::Ignore))
    return false;
  if (!hit.collider) return false;
  return &hit.collider->transform().root() != &const_cast<BikeAnimation*>(this)->transform().root();
}

void BikeAnimation::onFrame() {
  BikeControl* bike = BikeScript.get();
  Transform* rider = player.get();
  if (!bike || !rider) return;
  const float dt = Time::deltaTime();
  Animator* anim = animator.get();
  if (timer != 0) timer = towards(timer, 0, dt);

  if (impact()) {
    bool thrown = rider->parent() != nullptr;
    if (thrown) {
      if (AudioSource* s = crashSound.get()) s->play();
      rider->setParent(nullptr, true);
    }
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
    if (anim) anim->setEnabled(false);
    bike->crash = true;
    timer = RestTime;
  }
  if (timer != 0 && !meetsBike_ && clearOfBike()) meetBike(true);

  if (timer == 0) {
    if (anim) anim->setEnabled(true);
    DisableRagdoll(false);
    if (Transform* body = bike->bikeSetting.MainBody.get()) rider->setParent(body, false);
    rider->setLocalPosition(myPosition);
    rider->setLocalRotation(myRotation);
    meetBike(false);
    if (bike->crash) {
      if (RigidBody* rb = bikeRigidbody.get()) {
        rb->addForce({0, kRecoveryLift, 0}, ForceMode::Force);
        rb->moveRotation(Quat::euler(0, transform().eulerAngles().y, 0));
      }
      bike->crash = false;
    }
  }

  if (anim && anim->enabled()) {
    if (bike->speed > kThrowSpeed && grounded)
      steer = bike->steer;
    else
      steer = towards(steer, 0, 10 * dt);
    if (bike->grounded) {
      grounded = true;
      groundedTime = 2;
    } else {
      groundedTime = towards(groundedTime, 0, 10 * dt);
      if (groundedTime == 0) grounded = false;
    }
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
    if (Transform* t = target.get()) {
      anim->setIKPosition(g, t->position());
      anim->setIKRotation(g, t->rotation());
    }
  };
  reach(AvatarIKGoal::LeftHand, IKPoints.leftHand);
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
