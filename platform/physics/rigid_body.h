#pragma once
// A rigid body: the body of its object. The colliders on the object and on descendants without a
// body of their own form its shape. Units: kg, m, s, radians for angular values.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/physics/physics_types.h"

namespace platform {

template <class T>
class TypeBuilder;
class PhysicsWorld;
struct BodyState;

class RigidBody : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  // Mass in kg (> 0). Setting a non-positive or non-finite mass is refused with a warning.
  float mass() const { return mass_; }
  void setMass(float kg);
  // Linear and angular drag: the fraction of velocity lost per second (v *= 1 / (1 + drag·dt)).
  float drag() const { return drag_; }
  void setDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float d);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool on);
  // A kinematic body is moved by its transform (or movePosition/moveRotation) and pushes others.
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool on);
  // Centre of mass in the object's local space. Computed from the colliders until set.
  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);
  void resetCenterOfMass();
  // Diagonal inertia tensor about the centre of mass (kg·m²), computed from the shapes until set.
  Vec3 inertiaTensor() const;
  void setInertiaTensor(Vec3 diagonal);
  void resetInertiaTensor();
  RigidbodyConstraints constraints() const { return constraints_; }
  void setConstraints(RigidbodyConstraints c);
  // Largest angular speed, rad/s (default 7).
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void setMaxAngularVelocity(float radPerSecond);

  // Velocities in world space (m/s, rad/s).
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);

  // Forces accumulate until the next physics step (see ForceMode for the units).
  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addRelativeForce(Vec3 localForce, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  void addRelativeTorque(Vec3 localTorque, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  // Velocity of a world point moving with the body.
  Vec3 getPointVelocity(Vec3 worldPoint) const;
  Vec3 getRelativePointVelocity(Vec3 localPoint) const;

  // Move the body to a pose at the next physics step (kinematic bodies sweep there and push).
  void movePosition(Vec3 worldPosition);
  void moveRotation(Quat worldRotation);
  // The body's pose (the object's position and rotation as the simulation has it).
  Vec3 position() const;
  Quat rotation() const;
  Vec3 worldCenterOfMass() const;

  void sleep();
  void wakeUp();
  bool isSleeping() const;

  // Continuous collision detection for fast bodies: a swept sphere of this radius (0 = off,
  // negative = chosen from the shape). Cars and bikes keep it on.
  float ccdRadius() const { return ccdRadius_; }
  void setCcdRadius(float r) {
    ccdRadius_ = r;
    dirtyShape();
  }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  static void registerFields(TypeBuilder<RigidBody>& r);

  // Internal to the physics world.
  BodyState* state() const { return state_.get(); }
  void dirtyShape();

 private:
  friend class PhysicsWorld;
  bool refuse(const char* what, Vec3 v) const;
  PhysicsWorld* world() const;

  float mass_ = 1;             // kg
  float drag_ = 0;             // 1/s: linear velocity falls as 1 / (1 + drag × dt) each step
  float angularDrag_ = 0.05f;  // 1/s, the same for the spin
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool centerOfMassSet_ = false;
  Vec3 centerOfMass_{};  // m, in the object's local frame
  bool inertiaSet_ = false;
  Vec3 inertiaTensor_{1, 1, 1};  // kg·m², principal moments
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  std::vector<RigidbodyConstraints> authoredConstraints_;
  float maxAngularVelocity_ = 7;   // rad/s
  float ccdRadius_ = -1;           // m, swept-sphere radius for fast bodies; < 0 from the shapes
  Vec3 initialVelocity_{};         // m/s, world, given when the body is made
  Vec3 initialAngularVelocity_{};  // rad/s, world
  std::unique_ptr<BodyState> state_;
  mutable bool warned_ = false;
};

}  // namespace platform
