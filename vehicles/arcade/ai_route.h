#pragma once
// A race route for an arcade car: follows the car's progress along a closed loop of waypoints
// (the children of `circuit`, in order), keeps a target object ahead of it on the loop for the
// AI driver (or the autopilot) to steer at, and counts the laps the car completes.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class RigidBody;
class Transform;
}  // namespace platform

namespace Vehicles::Car {

class AIRoute : public platform::Component {
 public:
  platform::Ref<platform::Transform> circuit;  // its children are the waypoints
  // The target sits this far ahead of the car along the loop, plus a share of the car's speed
  // (metres per m/s), so a fast car looks further ahead.
  float lookAheadForTarget = 8;           // m
  float lookAheadForTargetFactor = 0.4f;  // s (m ahead per m/s of speed)
  // The target faces along the loop this far ahead, so corners coming up read as a direction
  // change to the driver's caution.
  float lookAheadForSpeed = 12;               // m
  float lookAheadForSpeedFactor = 0.8f;       // s (m ahead per m/s of speed)
  platform::Ref<platform::Transform> target;  // made at start when not set

  int laps() const { return laps_; }
  const std::vector<float>& lapTimes() const { return lapTimes_; }
  // Distance along the loop of the car's nearest point, 0 .. length().
  float progress() const { return progress_; }
  float length() const { return length_; }
  // Distance driven along the loop since the start (backwards counts against it).
  double distanceTravelled() const { return travelled_; }
  size_t waypointCount() const { return points_.size(); }
  // The point of the loop at a distance along it (wrapped), and its direction there.
  platform::Vec3 pointAt(float distance) const;
  platform::Vec3 directionAt(float distance) const;

  void onStart() override;
  void onFixedStep() override;

 private:
  void readCircuit();
  float nearestDistance(platform::Vec3 p, bool wholeLoop);
  void placeTarget();

  std::vector<platform::Vec3> points_;
  std::vector<float> cumulative_;  // distance of each waypoint from the first
  std::vector<float> segments_;    // length from each waypoint to the next
  float length_ = 0;               // m round the loop
  size_t segment_ = 0;
  float progress_ = 0;        // m along the loop
  double travelled_ = 0;      // m
  double startProgress_ = 0;  // m along the loop at the start
  double lapStartTime_ = 0;   // s of game time
  int laps_ = 0;
  std::vector<float> lapTimes_;  // s
  bool tracking_ = false;
  platform::Ref<platform::RigidBody> body_;
};

}  // namespace Vehicles::Car
