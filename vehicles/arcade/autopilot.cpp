#include "vehicles/arcade/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/math/mathf.h"
#include "platform/math/vector_ops.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "vehicles/arcade/ai_route.h"
#include "vehicles/arcade/car_controller.h"

using namespace platform;

namespace Vehicles::Car {

namespace {

float topSpeedMph(const CarController& car) {
  return car.m_SpeedType == SpeedType::KPH
             ? car.MaxSpeed() / CarController::kMetresPerSecondToKph * CarController::kMetresPerSecondToMph
             : car.MaxSpeed();
}

// Radius of the circle at full lock by the geometry alone: wheelbase over the tangent of the
// steering angle (front pair 0, 1; rear pair 2, 3); 0 when the car cannot steer.
float geometricTurnRadius(const CarController& car) {
  const auto& w = car.m_WheelColliders;
  if (w.size() < 4 || !w[0] || !w[2] || car.m_MaximumSteerAngle < 1) return 0;
  const Transform& body = car.transform();
  float wheelbase =
      body.inverseTransformPoint(w[0]->transform().position()).z - body.inverseTransformPoint(w[2]->transform().position()).z;
  return std::fabs(wheelbase) / std::tan(car.m_MaximumSteerAngle * kDeg2Rad);
}

}  // namespace

DriveCommand followRoute(const Transform& car, Vec3 velocity, float speed, float topSpeed, const Transform& target) {
  Vec3 local = car.inverseTransformPoint(target.position());
  float bearing = std::atan2(local.x, local.z) * kRad2Deg;
  DriveCommand c;
  c.steering = std::clamp(bearing / 25.0f, -1.0f, 1.0f);
  // The target's heading is the direction of the course a little further on, so a corner coming
  // up shows as an angle to the car's own heading: the car slows for it in time.
  Vec3 heading = velocity.magnitude() > 3 ? velocity : car.forward();
  Vec3 ahead = target.forward();
  heading.y = ahead.y = 0;
  float caution = std::max(std::min(1.0f, angleBetween(heading, ahead) / 60.0f), std::min(1.0f, std::fabs(bearing) / 60.0f));
  float desired = topSpeed * (1 - 0.75f * caution);
  c.throttle = std::clamp((desired - speed) * 0.1f, -1.0f, 1.0f);
  return c;
}

DriveCommand driveTowards(const CarController& car, Vec3 aim) {
  Vec3 local = car.transform().inverseTransformPoint(aim);
  float bearing = std::atan2(local.x, local.z) * kRad2Deg;
  DriveCommand c;
  c.steering = std::clamp(bearing / 25.0f, -1.0f, 1.0f);
  // Slow down for tight turns so the car's circle fits round the aim point.
  float turn = std::min(1.0f, std::fabs(bearing) / 60.0f);
  float desired = topSpeedMph(car) * (1 - 0.8f * turn);
  c.throttle = std::clamp((desired - car.CurrentSpeed()) * 0.1f, -1.0f, 1.0f);
  // Never reverse: an aim behind is reached by turning round.
  c.throttle = std::max(c.throttle, -0.5f);
  if (car.CurrentSpeed() < 10) c.throttle = std::max(c.throttle, 0.3f);
  return c;
}

Object* Autopilot::pickPickup(const CarController& car) {
  Object* current = pickup_.get();
  if (current && current->activeInHierarchy()) return current;
  Vec3 here = car.transform().position();
  float best = std::numeric_limits<float>::max();
  current = nullptr;
  for (Object* o : car.engine().findObjectsWithTag("Pick Up")) {
    float d2 = (o->transform().position() - here).sqrMagnitude();
    if (d2 < best) {
      best = d2;
      current = o;
    }
  }
  pickup_ = current;
  return current;
}

void Autopilot::measureTurn(const CarController& car) {
  // The tyres slip, so the circle driven at full lock may be wider than the geometry's: measure
  // it once a full-lock turn has settled, and keep the last measure.
  float geometric = geometricTurnRadius(car);
  turnRadius_ = std::max(turnRadius_, geometric);
  RigidBody* body = car.getComponent<RigidBody>();
  if (!body || std::fabs(car.CurrentSteerAngle()) < 0.9f * car.m_MaximumSteerAngle) {
    fullLockTime_ = 0;
    return;
  }
  fullLockTime_ += Time::fixedDeltaTime();
  if (fullLockTime_ < 0.5f) return;  // while the yaw rate builds up the radius reads too wide
  Vec3 v = body->velocity();
  float speed = std::hypot(v.x, v.z), yawRate = std::fabs(body->angularVelocity().y);
  // At the slow speed of a tight turn: faster, the circle widens with speed and the car can
  // always slow down to tighten it.
  if (speed > 1 && speed < 8 && yawRate > 0.05f) turnRadius_ = std::max(geometric, speed / yawRate);
}

DriveCommand Autopilot::steerFor(const CarController& car, Vec3 aim) {
  DriveCommand c = driveTowards(car, aim);
  // An aim inside the circle the car drives at full lock is never reached by steering at it:
  // the car would circle round it for ever. Straighten up until it is well outside, then turn.
  Vec3 local = car.transform().inverseTransformPoint(aim);
  float fromCentre = std::hypot(std::fabs(local.x) - turnRadius_, local.z);
  if (fromCentre < turnRadius_)
    straighten_ = true;
  else if (fromCentre > 1.5f * turnRadius_)
    straighten_ = false;
  if (straighten_) c.steering = 0;
  return c;
}

DriveCommand Autopilot::next(const CarController& car) {
  measureTurn(car);
  // The route's target runs ahead of the car along the route, so it is never circled. A level
  // with a route lays its pickups on it: they are collected on the way round.
  AIRoute* route = car.getComponent<AIRoute>();
  if (route && route->target) {
    RigidBody* body = car.getComponent<RigidBody>();
    DriveCommand c =
        followRoute(car.transform(), body ? body->velocity() : Vec3{}, car.CurrentSpeed(), topSpeedMph(car), *route->target);
    if (car.CurrentSpeed() < 10) c.throttle = std::max(c.throttle, 0.3f);
    return c;
  }
  if (Object* pickup = pickPickup(car)) return steerFor(car, pickup->transform().position());
  straighten_ = false;
  return {};
}

}  // namespace Vehicles::Car
