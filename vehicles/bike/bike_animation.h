#pragma once
// The rider of a bike: while riding he sits in the saddle as a child of the bike's visible body,
// his animator plays the riding poses from "speed", "right" and "grounded", and inverse
// kinematics keeps his hands on the grips and his feet on the pegs. When the front of the bike
// runs into something above speed 50 he is thrown off as a rag doll and the bike is marked
// crashed; after the rest time he is back in the saddle and the bike is set upright.
#include <vector>
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/quaternion.h"

#include "platform/math/vector.h"

namespace platform {
class Animator;
class AudioSource;
class Collider;
class RigidBody;
template <class T>
class TypeBuilder;
}  // namespace platform

class BikeControl;

struct IKPointsClass {
  platform::Ref<platform::Transform> rightHand, leftHand, rightFoot, leftFoot;
};

class BikeAnimation : public platform::Component {
 public:
  bool ikActive = false;
  float RestTime = 5;  // s as a rag doll before the rider is back on the bike
  IKPointsClass IKPoints;
  platform::Ref<platform::Transform> myBike;
  platform::Ref<platform::Transform> player;
  platform::Ref<platform::Transform> eventPoint;
  platform::Ref<platform::AudioSource> crashSound;

  // The rag-doll switch: true makes every body of the rider physical and every collider solid;
  // false makes him a kinematic, collision-free figure the animator drives.
  void DisableRagdoll(bool active);

  void onCreate() override;
  void onFrame() override;
  void onIkPass() override;

  float restLeft() const { return timer; }
  static void registerFields(platform::TypeBuilder<BikeAnimation>& r);

 protected:
  platform::Ref<platform::Animator> animator;

 private:
  bool impact() const;
  // Thrown, he starts inside his bike's body, so his parts pass through it until they are clear
  // of it; from then on he lands on it, not in it. Back in the saddle they pass through again.
  void meetBike(bool meet);
  bool clearOfBike() const;

  platform::Ref<platform::RigidBody> bikeRigidbody;
  platform::Ref<BikeControl> BikeScript;
  platform::Vec3 myPosition;  // m: the rider's local position on the bike
  platform::Quat myRotation;
  float timer = 0;         // s left as a rag doll
  float steer = 0;         // -1..1
  float speed = 0;         // the bike's speed unit (2.7 per m/s)
  float groundedTime = 0;  // grace before the rider counts as airborne, 0.1 s per unit
  bool grounded = true;
  // The switch's last setting: riding sets it every frame, and walking the parts costs.
  bool ragdollKnown_ = false;
  bool ragdollOn_ = false;
  std::vector<platform::Ref<platform::Collider>> parts_, bikeColliders_;
  bool meetsBike_ = false;
};
