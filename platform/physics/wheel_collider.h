#pragma once
// A wheel collider: a wheel on a rigid body, simulated by the engine from a ray cast along the
// suspension and forces on the body. Put it on a child object of the body; the object's position
// is the top of the suspension travel and its down axis the suspension direction.
//
// The model, each fixed step (0.02 s by default):
//  - Contact: a ray from the top of the travel, `suspensionDistance + radius` long, against
//    non-trigger colliders of other bodies on layers that collide with the wheel's layer.
//  - Suspension (N): spring × (compression − targetPosition × suspensionDistance) + damper ×
//    compression speed, along the contact normal, never pulling (a force below 0 is 0). A bump
//    stop cancels the approach speed when the travel runs out.
//  - Tyre: forward slip = (spin × radius − forward ground speed) / max(|forward speed|, 1 m/s),
//    positive when the tyre spins faster than the road under drive, −1 for a locked wheel
//    sliding forward; sideways slip = atan2(sideways speed, max(|forward speed|, 1 m/s)) in
//    radians, positive when the contact slides to the wheel's right. Each friction curve maps
//    |slip| to a coefficient (× stiffness); the force is coefficient × suspension force, the two
//    directions combined within a friction ellipse of their extremum values.
//  - Integration: the forward force and the wheel spin are solved together implicitly
//    (linearised in the slip), and the sideways force never exceeds what stops the sideways
//    sliding of the wheel's share of the body within the step, so a parked car neither creeps
//    nor jitters and the model is stable at 0.02 s without sub-steps.
//  - Spin: inertia = mass × radius² / 2; motor torque drives it, the road reaction brakes it,
//    and the brake torque then slows it towards zero without ever reversing it (a brake of any
//    size, up to the largest float, simply holds the wheel still).
#include <cstdint>

#include "platform/core/component.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

template <class T>
class TypeBuilder;
class Collider;
class RigidBody;
class PhysicsWorld;

// A tyre friction curve over |slip|: a smooth rise from 0 to (extremumSlip, extremumValue), a
// smooth fall to (asymptoteSlip, asymptoteValue), flat after. The value is a friction
// coefficient; stiffness multiplies it.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;    // slip (forward: ratio; sideways: rad)
  float extremumValue = 1;      // friction coefficient
  float asymptoteSlip = 0.8f;   // slip, as extremumSlip
  float asymptoteValue = 0.5f;  // friction coefficient
  float stiffness = 1;          // factor, no unit
  // Coefficient at this slip (stiffness included); the sign follows the slip.
  float evaluate(float slip) const;
};

// Suspension spring: spring rate N/m, damper N·s/m, rest point along the travel (0 fully
// extended, 1 fully compressed).
struct JointSpring {
  float spring = 35000;         // N/m
  float damper = 4500;          // N·s/m
  float targetPosition = 0.5f;  // share of the travel, 0 .. 1
};

struct WheelHit {
  Vec3 point;              // m, world: contact point on the ground
  Vec3 normal;             // ground normal at the contact
  Vec3 forwardDir;         // tyre's rolling direction on the ground
  Vec3 sidewaysDir;        // tyre's right on the ground
  float force = 0;         // suspension force, N
  float forwardSlip = 0;   // (spin × radius − speed) / |speed|, no unit
  float sidewaysSlip = 0;  // slip angle, rad
  Collider* collider = nullptr;
};

class WheelCollider : public Component {
 public:
  WheelCollider();
  ~WheelCollider() override;

  float radius = 0.5f;              // m
  float mass = 20;                  // kg; the spin inertia is mass × radius² / 2
  float suspensionDistance = 0.3f;  // travel, m
  float forceAppPointDistance = 0;  // m above the contact point where the forces act
  WheelFrictionCurve forwardFriction{0.4f, 1, 0.8f, 0.5f, 1};
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};
  float wheelDampingRate = 0.25f;  // N·m·s of spin damping
  // Rolling resistance as a share of the wheel's load: it slows a rolling wheel and, at rest,
  // holds it against slopes up to that gradient. 0 rolls freely.
  float rollingResistance = 0;

  JointSpring suspensionSpring() const { return {spring_, damper_, targetPosition_}; }
  void setSuspensionSpring(const JointSpring& s) {
    spring_ = s.spring;
    damper_ = s.damper;
    targetPosition_ = s.targetPosition;
  }

  // Drive: set, not added, each step as needed.
  float motorTorque() const { return motorTorque_; }  // N·m, positive drives forward
  void setMotorTorque(float t);
  float brakeTorque() const { return brakeTorque_; }  // N·m, >= 0
  void setBrakeTorque(float t);
  float steerAngle() const { return steerAngle_; }  // degrees about the suspension axis, positive right
  void setSteerAngle(float degrees);

  // Spin in revolutions per minute (positive rolls forward).
  float rpm() const;
  bool isGrounded() const { return grounded_; }
  // The last step's contact; false (and a cleared hit: zero normal, zero slips) in the air.
  bool getGroundHit(WheelHit& hit) const;
  // World pose of the visible wheel: centre at the suspension's current length, rotated by steer
  // and spin.
  void getWorldPose(Vec3& position, Quat& rotation) const;
  RigidBody* attachedRigidbody() const;
  // The mass of the body this wheel carries (kg), from the body's mass and where its wheels sit.
  float sprungMass() const { return sprungMass_; }
  // Compression of the suspension, 0 fully extended .. suspensionDistance fully compressed.
  float compression() const { return compression_; }
  // Spin in rad/s.
  float angularVelocity() const { return spin_; }

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  static void registerFields(TypeBuilder<WheelCollider>& r);

  // Internal to the physics world: one step of the wheel on its body.
  void simulate(PhysicsWorld& world, float dt, const struct WheelGround* ground = nullptr);
  // The ray this wheel casts this step (world space).
  void suspensionRay(Vec3& from, Vec3& to) const;
  void clearContact();
  void setSprungMass(float kg) { sprungMass_ = kg; }
  void setBody(RigidBody* body) { body_ = body; }

 private:
  bool refuse(const char* what, float v) const;

  float spring_ = 35000;         // N/m
  float damper_ = 4500;          // N·s/m
  float targetPosition_ = 0.5f;  // share of the travel
  float motorTorque_ = 0;        // N·m
  float brakeTorque_ = 0;        // N·m
  float steerAngle_ = 0;         // degrees
  Quat steerTurn_;               // the steer angle as a turn about the suspension axis, made once per change
  float spin_ = 0;               // rad/s
  float spinAngle_ = 0;          // rad, for the visible wheel
  float compression_ = 0;        // m
  float sprungMass_ = 0;         // kg
  bool grounded_ = false;
  WheelHit hit_;
  RigidBody* body_ = nullptr;  // kept current by the world
  bool registered_ = false;
  mutable bool warned_ = false;
};

}  // namespace platform
