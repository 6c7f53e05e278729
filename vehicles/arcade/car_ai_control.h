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
  float m_CautiousSpeedFactor = 0.05f;         // share of the top speed when fully cautious
  float m_CautiousMaxAngle = 50;               // degrees of turn ahead that make it fully cautious
  float m_CautiousMaxDistance = 100;           // m to the target below which caution starts
  float m_CautiousAngularVelocityFactor = 30;  // degrees of caution per rad/s of spin
  float m_SteerSensitivity = 0.05f;            // steering input per degree of bearing
  float m_AccelSensitivity = 0.04f;            // input per mph below the wanted speed
  float m_BrakeSensitivity = 1;                // input per mph above the wanted speed
  float m_LateralWanderDistance = 3;           // m either side of the target
  float m_LateralWanderSpeed = 0.1f;           // noise cycles per second
  float m_AccelWanderAmount = 0.1f;            // share of the input
  float m_AccelWanderSpeed = 0.1f;             // noise cycles per second
  BrakeCondition m_BrakeCondition = BrakeCondition::TargetDistance;
  bool m_Driving = false;
  platform::Ref<platform::Transform> m_Target;
  bool m_StopWhenTargetReached = false;
  float m_ReachTargetThreshold = 2;  // m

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
  double m_AvoidOtherCarTime = 0;     // s of game time the avoiding lasts until
  float m_AvoidOtherCarSlowdown = 0;  // factor on the wanted speed
  float m_AvoidPathOffset = 0;        // m to the target's right
  platform::Ref<platform::RigidBody> m_Rigidbody;
  float desiredSpeed_ = 0;  // in the car's top-speed unit
  float caution_ = 0;       // 0..1
};

}  // namespace Vehicles::Car
