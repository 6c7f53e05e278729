#pragma once
// One wheel of the simulated car: its own ray-cast ground contact, a spring-damper suspension, a
// Magic Formula tyre (Pacejka) and the wheel's spin, integrated in sub-steps; the sum of the forces
// goes to the car body at the wheel. All tyre arithmetic is in single precision.
#include <cmath>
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

// Four float lanes (x, y, z, unused): the tyre's sub-steps work on vectors in this form. Lane by
// lane every operation is the one Vec3 does, in the same order, so the results are the same.
using Lanes = float __attribute__((vector_size(16)));

class Wheel : public platform::Component {
 public:
  // Tuning.
  float radius = 0.34f;               // m
  float suspensionTravel = 0.2f;      // m
  float damping = 5000;               // N·s/m
  float inertia = 2.2f;               // kg·m²
  float grip = 1;                     // factor on the tyre forces
  float brakeFrictionTorque = 4000;   // N·m at full brake
  float handbrakeFrictionTorque = 0;  // N·m at full handbrake
  float frictionTorque = 10;          // N·m, always
  float maxSteeringAngle = 28;        // degrees
  platform::Ref<platform::Object> model;
  float massFraction = 0.25f;  // share of the body's mass this wheel carries
  std::vector<float> a{1.0f, -60.0f,     1688.0f,   4140.0f, 6.026f, 0.0f, -0.3589f, 1.0f,
                       0.0f, -0.006111f, -0.03244f, 0.0f,    0.0f,   0.0f, 0.0f};
  std::vector<float> b{1.0f, -60.0f, 1588.0f, 0.0f, 229.0f, 0.0f, 0.0f, 0.0f, -10.0f, 0.0f, 0.0f};

  // Written by the drivetrain, the controller and the anti-roll bars.
  float driveTorque = 0;           // N·m
  float driveFrictionTorque = 0;   // N·m
  float drivetrainInertia = 0;     // kg·m², seen at the wheel
  float brake = 0;                 // 0..1
  float handbrake = 0;             // 0..1
  float steering = 0;              // -1..1 of maxSteeringAngle
  float suspensionForceInput = 0;  // N, from the anti-roll bars

  // State and outputs.
  float angularVelocity = 0;             // rad/s
  float slipRatio = 0;                   // no unit
  float slipAngle = 0;                   // rad
  float slipVelo = 0;                    // m/s of the tyre sliding over the ground
  float compression = 0;                 // 0 (extended) .. 1 (fully compressed)
  float fullCompressionSpringForce = 0;  // N
  float normalForce = 0;                 // N
  platform::Vec3 wheelVelo;              // m/s, world
  platform::Vec3 localVelo;              // m/s, in the wheel's frame
  platform::Vec3 groundNormal;           // unit length
  platform::Vec3 suspensionForce;        // N, world
  platform::Vec3 roadForce;              // N, world
  platform::Vec3 up, right, forward;     // unit directions, world
  platform::Quat localRotation;
  platform::Quat inverseLocalRotation;
  float rotation = 0;  // rad of spin, for the model
  float oldAngle = 0;  // degrees of steer at the last step
  float maxSlip = 0;   // slip ratio of the peak longitudinal force
  float maxAngle = 0;  // rad: slip angle of the peak lateral force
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
    // The curve at N slips, each stage for all of them before the next: the chains of
    // transcendental functions then overlap in the processor instead of running one after another.
    template <int N>
    void at(const float (&slip)[N], float (&force)[N]) const {
      float BS[N], inner[N], outer[N];
      for (int k = 0; k < N; ++k) BS[k] = B * (100.0f * slip[k] + shiftF + shift0);  // percent, in the formula's order
      for (int k = 0; k < N; ++k) inner[k] = std::atan(BS[k]);
      for (int k = 0; k < N; ++k) outer[k] = std::atan(BS[k] + E * (inner[k] - BS[k]));
      for (int k = 0; k < N; ++k) force[k] = D * std::sin(C * outer[k]);
    }
    float at(float slip) const {
      float force[1];
      at({slip}, force);
      return force[0];
    }
  };
  Curve longitudinalCurve(float Fz) const;
  // The combined tyre force of one physics step: the load, slip angle and ground are fixed for
  // its sub-steps, only the slip ratio changes.
  struct Tyre {
    Tyre(const Wheel& w, float Fz, float slipAngle);
    Lanes force(float slip) const;
    Curve curve;
    float maxSlip, maxAngle;
    float uA, uA2;  // the slip angle in units of the peak, and its square
    Lanes tangent;  // forward along the ground, in the steered wheel frame
    platform::Vec3 localVelo;
  };
  float slipRatioOf(platform::Vec3 velo, platform::Vec3 fwd, float spin) const;
  float slipRatioAt(float roadSpeed, float spin) const;  // roadSpeed: m/s along the wheel
  float lastAngle_ = 0;                                  // the steering angle the rotation was last made for
  // Rolling friction, brakes and the engine's drag on the wheel, N m.
  float resistingTorque() const;
  static float spinDown(float w, float frictionDelta);
  platform::Quat worldRotation_;  // the wheel object's, taken once per step
};

}  // namespace simcar
