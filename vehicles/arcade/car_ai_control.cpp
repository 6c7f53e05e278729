/*
 * Turns the target's pose, the car's own motion and smooth noise into one Move call each fixed
 * step. The brake condition yields a caution from 0 to 1, caution sets the wanted speed, and the
 * gap to the actual speed sets the pedals, while an aim point shifted sideways sets the steering.
 * Collisions do not drive the car themselves: they leave a deadline, a slowdown and an offset that
 * later steps read until the deadline passes. The controller is looked up at creation, and without
 * it a step does nothing.
 */
#include "vehicles/arcade/car_ai_control.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/mathf.h"
#include "platform/math/vector_ops.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/arcade/car_controller.h"

using namespace platform;

namespace Vehicles::Car {

namespace {

// The seed is fixed and the generator shared by all callers, so cars created in the same order
// draw the same numbers in every run.
float randomUnit() {
  static std::minstd_rand rng(7u);
  return std::uniform_real_distribution<float>(0, 1)(rng);
}

// a / limit clamped to 0..1; 0 when there is no limit.
float share(float a, float limit) { return limit == 0 ? 0 : std::clamp(a / limit, 0.0f, 1.0f); }

}  // namespace

void CarAIControl::onCreate() {
  m_CarController = getComponent<CarController>();
  // Serves as the second noise coordinate, so cars sampling at the same moment read different
  // parts of the noise.
  m_RandomPerlin = randomUnit() * 100;
  m_Rigidbody = getComponent<RigidBody>();
}

void CarAIControl::SetTarget(Transform& target) {
  m_Target = &target;
  m_Driving = true;
}

void CarAIControl::onFixedStep() {
  CarController* car = m_CarController.get();
  if (!car) return;
  Transform* target = m_Target.get();
  if (!target || !m_Driving) {
    // Move applies the handbrake after the footbrake, so the rear wheels stay braked even at low
    // speed, where the footbrake alone would mean reverse.
    car->Move(0, 0, -1, 1);
    return;
  }

  RigidBody* body = m_Rigidbody.get();
  Vec3 velocity = body ? body->velocity() : Vec3{};
  float spin = (body ? body->angularVelocity().magnitude() : 0) * m_CautiousAngularVelocityFactor;
  Vec3 fwd = transform().forward();
  if (velocity.magnitude() > car->MaxSpeed() * 0.1f) fwd = velocity;

  float maxSpeed = car->MaxSpeed();
  float desiredSpeed = maxSpeed;
  caution_ = 0;
  switch (m_BrakeCondition) {
    case BrakeCondition::TargetDirectionDifference: {
      // The larger of spin and angle counts, not their sum: 25 degrees off with no spin is a
      // caution of 0.5 at the default limit of 50.
      float a = angleBetween(target->forward(), fwd);
      caution_ = share(std::max(spin, a), m_CautiousMaxAngle);
      break;
    }
    case BrakeCondition::TargetDistance: {
      // Caution rises from 0 at the maximum distance to 1 at the target: 25 m away with the
      // default 100 gives (25 - 100) / -100 = 0.75.
      float d = (target->position() - transform().position()).magnitude();
      float distanceCaution =
          m_CautiousMaxDistance == 0 ? 0 : std::clamp((d - m_CautiousMaxDistance) / (0 - m_CautiousMaxDistance), 0.0f, 1.0f);
      caution_ = std::max(share(spin, m_CautiousMaxAngle), distanceCaution);
      break;
    }
    case BrakeCondition::NeverBrake: break;
  }
  // With the default factor 0.05, a top speed of 100 and a caution of 0.5 give 100 + 0.5 * (5 -
  // 100) = 52.5.
  desiredSpeed = maxSpeed + caution_ * (maxSpeed * m_CautiousSpeedFactor - maxSpeed);

  float now = static_cast<float>(Time::time());
  Vec3 aim = target->position();
  // The fixed offset replaces the wander while avoiding, so the noise cannot steer the car back at
  // its neighbour.
  if (Time::time() < m_AvoidOtherCarTime) {
    desiredSpeed *= m_AvoidOtherCarSlowdown;
    aim += target->right() * m_AvoidPathOffset;
  } else {
    float wander = perlinNoise(now * m_LateralWanderSpeed, m_RandomPerlin) * 2 - 1;
    aim += target->right() * (wander * m_LateralWanderDistance);
  }
  desiredSpeed_ = desiredSpeed;

  float currentSpeed = car->CurrentSpeed();
  // By default braking is the sharper of the two: 1 over the wanted speed is full brake, while
  // full throttle takes 25 under it.
  float sensitivity = desiredSpeed < currentSpeed ? m_BrakeSensitivity : m_AccelSensitivity;
  float accel = std::clamp((desiredSpeed - currentSpeed) * sensitivity, -1.0f, 1.0f);
  accel *= (1 - m_AccelWanderAmount) + perlinNoise(now * m_AccelWanderSpeed, m_RandomPerlin) * m_AccelWanderAmount;

  Vec3 local = transform().inverseTransformPoint(aim);
  float bearing = std::atan2(local.x, local.z) * kRad2Deg;
  float steer = std::clamp(bearing * m_SteerSensitivity, -1.0f, 1.0f);

  // A negative accel becomes the footbrake, which reverses when slow, as with the player.
  car->Move(steer, accel, accel, 0);

  // The distance is to the shifted aim, not the target itself. Once cleared, the flag sends the
  // next step to the braking branch until SetTarget sets it again.
  if (m_StopWhenTargetReached && local.magnitude() < m_ReachTargetThreshold) m_Driving = false;
}

void CarAIControl::onCollisionEnter(const Collision& collision) { avoidOtherCar(collision); }
void CarAIControl::onCollisionStay(const Collision& collision) { avoidOtherCar(collision); }

void CarAIControl::avoidOtherCar(const Collision& collision) {
  RigidBody* other = collision.rigidbody;
  if (!other || !other->gameObject().getComponent<CarAIControl>()) return;
  // Renewed on every step of contact, so the sidestep lasts until one second after the last touch.
  m_AvoidOtherCarTime = Time::time() + 1;
  Vec3 otherPosition = other->transform().position();
  // When one car follows the other, the one behind halves its wanted speed and the one in front
  // keeps its own, which opens a gap.
  float ahead = angleBetween(transform().forward(), otherPosition - transform().position());
  // Ahead also when the angle cannot be formed (the two cars in one place).
  m_AvoidOtherCarSlowdown = ahead < 90 ? 0.5f : 1.0f;
  Vec3 local = transform().inverseTransformPoint(otherPosition);
  float side = std::atan2(local.x, local.z);
  // Aim away from the other car's side.
  m_AvoidPathOffset = m_LateralWanderDistance * -sign(side);
}

SKIDLINE_ENUM(BrakeCondition, {{"NeverBrake", BrakeCondition::NeverBrake},
                               {"TargetDirectionDifference", BrakeCondition::TargetDirectionDifference},
                               {"TargetDistance", BrakeCondition::TargetDistance}});

SKIDLINE_REGISTER(CarAIControl, "Vehicles.Car.CarAIControl") {
  r.field("m_CautiousSpeedFactor", &CarAIControl::m_CautiousSpeedFactor);
  r.field("m_CautiousMaxAngle", &CarAIControl::m_CautiousMaxAngle);
  r.field("m_CautiousMaxDistance", &CarAIControl::m_CautiousMaxDistance);
  r.field("m_CautiousAngularVelocityFactor", &CarAIControl::m_CautiousAngularVelocityFactor);
  r.field("m_SteerSensitivity", &CarAIControl::m_SteerSensitivity);
  r.field("m_AccelSensitivity", &CarAIControl::m_AccelSensitivity);
  r.field("m_BrakeSensitivity", &CarAIControl::m_BrakeSensitivity);
  r.field("m_LateralWanderDistance", &CarAIControl::m_LateralWanderDistance);
  r.field("m_LateralWanderSpeed", &CarAIControl::m_LateralWanderSpeed);
  r.field("m_AccelWanderAmount", &CarAIControl::m_AccelWanderAmount);
  r.field("m_AccelWanderSpeed", &CarAIControl::m_AccelWanderSpeed);
  r.field("m_BrakeCondition", &CarAIControl::m_BrakeCondition);
  r.field("m_Driving", &CarAIControl::m_Driving);
  r.field("m_Target", &CarAIControl::m_Target);
  r.field("m_StopWhenTargetReached", &CarAIControl::m_StopWhenTargetReached);
  r.field("m_ReachTargetThreshold", &CarAIControl::m_ReachTargetThreshold);
  r.method("SetTarget", &CarAIControl::SetTarget);
}

}  // namespace Vehicles::Car
