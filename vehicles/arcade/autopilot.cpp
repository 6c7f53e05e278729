#include "vehicles/arcade/autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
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

}  // namespace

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

DriveCommand Autopilot::next(const CarController& car) {
  if (Object* pickup = pickPickup(car)) return driveTowards(car, pickup->transform().position());
  if (AIRoute* route = car.getComponent<AIRoute>(); route && route->target)
    return driveTowards(car, route->target->position());
  return {};
}

}  // namespace Vehicles::Car
