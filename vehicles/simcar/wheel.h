#pragma once
// One wheel of the simulated car: its own ray-cast ground contact, a spring-damper suspension, a
// Magic Formula tyre (Pacejka) and the wheel's spin, integrated in sub-steps; the sum of the forces
// goes to the car body at the wheel. All tyre arithmetic is in single precision.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {
class RigidBody;
}

namespace simcar {

class Skidmarks;

class Wheel : public platform::Component {
 public:
  // Tuning.
  float radius = 0.34f;
  float suspensionTravel = 0.2f;
  float damping = 5000;
  float inertia = 2.2f;
  float grip = 1;
  float brakeFrictionTorque = 4000;
  float handbrakeFrictionTorque = 0;
  float frictionTorque = 10;
  float maxSteeringAngle = 28;
  platform::Ref<platform::Object> model;
  float massFraction = 0.25f;
  std::vector<float> a{1.0f, -60.0f,     1688.0f,   4140.0f, 6.026f, 0.0f, -0.3589f, 1.0f,
                       0.0f, -0.006111f, -0.03244f, 0.0f,    0.0f,   0.0f, 0.0f};
  std::vector<float> b{1.0f, -60.0f, 1588.0f, 0.0f, 229.0f, 0.0f, 0.0f, 0.0f, -10.0f, 0.0f, 0.0f};

  // Written by the drivetrain, the controller and the anti-roll bars.
  float driveTorque = 0;
  float driveFrictionTorque = 0;
  float drivetrainInertia = 0;
  float brake = 0;
  float handbrake = 0;
  float steering = 0;
  float suspensionForceInput = 0;

  // State and outputs.
  float angularVelocity = 0;
  float slipRatio = 0;
  float slipAngle = 0;
  float slipVelo = 0;
  float compression = 0;
  float fullCompressionSpringForce = 0;
  float normalForce = 0;
  platform::Vec3 wheelVelo;
  platform::Vec3 localVelo;
  platform::Vec3 groundNormal;
  platform::Vec3 suspensionForce;
  platform::Vec3 roadForce;
  platform::Vec3 up, right, forward;
  platform::Quat localRotation;
  platform::Quat inverseLocalRotation;
  float rotation = 0;
  float oldAngle = 0;
  float maxSlip = 0;
  float maxAngle = 0;
  int lastSkid = -1;
  platform::Ref<platform::RigidBody> body;
  platform::Ref<Skidmarks> skid;

  // The tyre curves: load in N, slip ratio, slip angle in radians.
  float CalcLongitudinalForce(float Fz, float slip) const;
  float CalcLateralForce(float Fz, float slipAngle) const;
  float CalcLongitudinalForceUnit(float Fz, float slip) const;
  float CalcLateralForceUnit(float Fz, float slipAngle) const;
  // Tyre force in the steered wheel frame, combined on the friction circle.
  platform::Vec3 CombinedForce(float Fz, float slip, float slipAngle) const;
  void InitSlipMaxima();

  platform::Vec3 SuspensionForce();
  float SlipRatio() const;
  float SlipAngle() const;
  platform::Vec3 RoadForce();

  // Sub-steps the tyre model takes this physics step at this spin.
  static int SubSteps(float angularVelocity);

  void onStart() override;
  void onFixedStep() override;

 private:
  // The longitudinal Magic Formula at one load: everything but the slip.
  struct Curve {
    float C, D, B, E, shiftF, shift0;  // shiftF: the load's part of the horizontal shift
    float at(float slip) const;
  };
  Curve longitudinalCurve(float Fz) const;
  platform::Vec3 combined(const Curve& curve, float slip, float slipAngle) const;
  float lastAngle_ = 0;  // the steering angle the rotation was last made for
  // Rolling friction, brakes and the engine's drag on the wheel, N m.
  float resistingTorque() const;
  void spinDown(float w, float frictionDelta);
  platform::Quat worldRotation_;  // the wheel object's, taken once per step
};

}  // namespace simcar
