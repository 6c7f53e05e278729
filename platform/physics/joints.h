#pragma once
// Joints hold a body to another body, or to the world, on the physics engine's constraints: a
// hinge (one axis of rotation, with optional angle limits) and a cone-twist joint (a shoulder or
// hip: a swing cone about the axis and a twist limit round it), enough for a rag doll.
//
// A joint sits on an object with a rigid body. `anchor` and `axis` are in that object's local
// space; the connected body's side of the joint is taken from where the bodies stand when the
// joint first comes into force, so that pose is the joint's rest pose. The two bodies do not
// collide with each other unless `enableCollision` is set.
#include <memory>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {

class RigidBody;
struct WorldState;
struct JointState;
template <class T>
class TypeBuilder;

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  Ref<RigidBody> connectedBody;  // none: held to the world
  Vec3 anchor;                   // m, local to the joint's object
  Vec3 axis{1, 0, 0};            // local; the hinge axis or the cone's centre line
  bool enableCollision = false;

  // True while the constraint holds the bodies (both bodies in the simulation).
  bool inForce() const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Internal to the physics world.
  void syncWithWorld(WorldState& world);
  void release(WorldState& world);
  bool uses(const RigidBody* body) const;
  // Both bodies keep the smaller of their shares of the step's motion; true if one changed.
  bool shareStepMotion();

  template <class T>
  static void describe(TypeBuilder<T>& r);

 protected:
  struct Frames;
  virtual void build(JointState& state, const Frames& frames) = 0;

 private:
  std::unique_ptr<JointState> state_;
  bool registered_ = false;
};

class HingeJoint : public Joint {
 public:
  bool useLimits = false;
  float minAngle = 0;  // degrees about `axis` from the rest pose
  float maxAngle = 0;  // degrees

 protected:
  void build(JointState& state, const Frames& frames) override;
};

class ConeTwistJoint : public Joint {
 public:
  float swingLimit = 45;  // half angle of the cone, degrees
  float twistLimit = 20;  // each way round the axis, degrees

 protected:
  void build(JointState& state, const Frames& frames) override;
};

}  // namespace platform
