#pragma once
// The AI driver of an arcade car: steers at a target object, picks a speed that drops for corners,
// spins and the target's nearness, wanders a little (each car its own way) and sidesteps other AI
// cars it touches. Calls the controller's Move once per fixed step.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class RigidBody;
class Transform;
}  // namespace platform

namespace Vehicles::Car {

class CarController;

enum class BrakeCondition { NeverBrake = 0, TargetDirectionDifference = 1, TargetDistance = 2 };

class CarAIControl : public platform::Component {
 public:
  float m_CautiousSpeedFactor = 0.05f;
  float m_CautiousMaxAngle = 50;
  float m_CautiousMaxDistance = 100;
  float m_CautiousAngularVelocityFactor = 30;
  float m_SteerSensitivity = 0.05f;
  float m_AccelSensitivity = 0.04f;
  float m_BrakeSensitivity = 1;
  float m_LateralWanderDistance = 3;
  float m_LateralWanderSpeed = 0.1f;
  float m_AccelWanderAmount = 0.1f;
  float m_AccelWanderSpeed = 0.1f;
  BrakeCondition m_BrakeCondition = BrakeCondition::TargetDistance;
  bool m_Driving = false;
  platform::Ref<platform::Transform> m_Target;
  bool m_StopWhenTargetReached = false;
  float m_ReachTargetThreshold = 2;

  void SetTarget(platform::Transform& target);

  void onCreate() override;
  void onFixedStep() override;
  // Every physics step of contact with another collider.
  void onCollisionEnter(const platform::Collision& collision) override;
  void onCollisionStay(const platform::Collision& collision) override;

  // What the last step decided (for checks and the route's display).
  float desiredSpeed() const { return desiredSpeed_; }
  float caution() const { return caution_; }
  float randomPerlin() const { return m_RandomPerlin; }
  void setRandomPerlin(float v) { m_RandomPerlin = v; }
  double avoidOtherCarTime() const { return m_AvoidOtherCarTime; }
  float avoidOtherCarSlowdown() const { return m_AvoidOtherCarSlowdown; }
  float avoidPathOffset() const { return m_AvoidPathOffset; }

 private:
  void avoidOtherCar(const platform::Collision& collision);

  float m_RandomPerlin = 0;
  platform::Ref<CarController> m_CarController;
  double m_AvoidOtherCarTime = 0;
  float m_AvoidOtherCarSlowdown = 0;
  float m_AvoidPathOffset = 0;
  platform::Ref<platform::RigidBody> m_Rigidbody;
  float desiredSpeed_ = 0;
  float caution_ = 0;
};

}  // namespace Vehicles::Car
