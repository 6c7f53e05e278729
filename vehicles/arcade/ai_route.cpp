#include "vehicles/arcade/ai_route.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/quaternion.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/arcade/car_ai_control.h"

using namespace platform;

namespace Vehicles::Car {

namespace {

// How many segments back and ahead of the last one the car is looked for: enough for any step,
// few enough that a loop crossing itself never makes the car jump to the other branch.
constexpr size_t kSearchBack = 2;
constexpr size_t kSearchAhead = 4;

}  // namespace

void AIRoute::readCircuit() {
  points_.clear();
  cumulative_.clear();
  segments_.clear();
  length_ = 0;
  if (Transform* c = circuit.get())
    for (Transform* child : c->children()) points_.push_back(child->position());
  if (points_.size() < 2) return;
  for (size_t i = 0; i < points_.size(); ++i) {
    cumulative_.push_back(length_);
    segments_.push_back(distance(points_[i], points_[(i + 1) % points_.size()]));
    length_ += segments_.back();
  }
}

Vec3 AIRoute::pointAt(float d) const {
  if (points_.empty()) return transform().position();
  if (length_ <= 0) return points_[0];
  if (d < 0 || d >= length_) {
    d = std::fmod(d, length_);
    if (d < 0) d += length_;
  }
  // The segment d falls in: the last waypoint whose distance along the loop is at most d.
  size_t i = static_cast<size_t>(std::upper_bound(cumulative_.begin() + 1, cumulative_.end(), d) - (cumulative_.begin() + 1));
  Vec3 a = points_[i], b = points_[(i + 1) % points_.size()];
  float seg = segments_[i];
  return seg > 0 ? a + (b - a) * ((d - cumulative_[i]) / seg) : a;
}

Vec3 AIRoute::directionAt(float d) const {
  // Over a few metres, so a corner reads as a turn rather than a jump.
  Vec3 dir = pointAt(d + 2) - pointAt(d - 2);
  return dir.sqrMagnitude() > 1e-8f ? dir.normalized() : Vec3::forward();
}

float AIRoute::nearestDistance(Vec3 p, bool wholeLoop) {
  size_t n = points_.size();
  size_t first = wholeLoop ? 0 : segment_ + n - kSearchBack;
  size_t count = wholeLoop ? n : std::min(n, kSearchBack + kSearchAhead + 1);
  float best = std::numeric_limits<float>::max();
  float bestDistance = progress_;
  for (size_t k = 0; k < count; ++k) {
    size_t i = (first + k) % n;
    Vec3 a = points_[i], b = points_[(i + 1) % n];
    Vec3 ab = b - a;
    float len2 = ab.sqrMagnitude();
    float t = len2 > 0 ? std::clamp(dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    float d2 = (a + ab * t - p).sqrMagnitude();
    if (d2 < best) {
      best = d2;
      segment_ = i;
      bestDistance = cumulative_[i] + std::sqrt(len2) * t;
    }
  }
  return bestDistance;
}

void AIRoute::onStart() {
  readCircuit();
  body_ = getComponent<RigidBody>();
  if (!target) {
    Object& t = engine().createObject(gameObject().name() + " Target", gameObject().scene());
    target = t.transform();
  }
  if (CarAIControl* ai = getComponent<CarAIControl>()) ai->SetTarget(*target);
  lapStartTime_ = Time::time();
  lapTimes_.reserve(256);  // laps are recorded without allocating in the step
  if (length_ > 0) {
    progress_ = nearestDistance(transform().position(), true);
    startProgress_ = travelled_ = progress_;
    tracking_ = true;
    placeTarget();
  }
}

void AIRoute::onFixedStep() {
  if (!tracking_) return;
  float previous = progress_;
  progress_ = nearestDistance(transform().position(), false);
  // Unwrapped progress: a step across the loop's start counts as a small step, not a lap.
  float delta = progress_ - previous;
  if (delta > length_ / 2) delta -= length_;
  if (delta < -length_ / 2) delta += length_;
  travelled_ += delta;
  if (travelled_ - startProgress_ >= static_cast<double>(length_) * (laps_ + 1)) {
    ++laps_;
    double now = Time::time();
    lapTimes_.push_back(static_cast<float>(now - lapStartTime_));
    lapStartTime_ = now;
  }
  placeTarget();
}

void AIRoute::placeTarget() {
  Transform* t = target.get();
  if (!t) return;
  float speed = body_ ? body_->velocity().magnitude() : 0;
  t->setPosition(pointAt(progress_ + lookAheadForTarget + lookAheadForTargetFactor * speed));
  t->setRotation(Quat::lookRotation(directionAt(progress_ + lookAheadForSpeed + lookAheadForSpeedFactor * speed)));
}

SKIDLINE_REGISTER(AIRoute, "Vehicles.Car.AIRoute") {
  r.field("circuit", &AIRoute::circuit);
  r.field("lookAheadForTarget", &AIRoute::lookAheadForTarget);
  r.field("lookAheadForTargetFactor", &AIRoute::lookAheadForTargetFactor);
  r.field("lookAheadForSpeed", &AIRoute::lookAheadForSpeed);
  r.field("lookAheadForSpeedFactor", &AIRoute::lookAheadForSpeedFactor);
  r.field("target", &AIRoute::target);
}

}  // namespace Vehicles::Car
