#include "cameras/chase_camera.h"

#include <algorithm>

#include "cameras/player_view.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"

using platform::Vec3;

namespace {
constexpr float kTopSpeed = 70;         // m/s at which the view is widest and closest
constexpr float kRestDistance = 7.5f;   // metres behind the look point at rest
constexpr float kRestFieldOfView = 55;  // degrees
constexpr float kFieldOfViewGain = 17;  // degrees added at top speed
constexpr float kCreepSpeed = 0.5f;     // m/s: slower than this the camera follows the heading

float speedShare(float speed) { return std::min(speed / kTopSpeed, 1.0f); }
}  // namespace

float CarCamera::trailingDistance(float speed) { return kRestDistance - speedShare(speed); }
float CarCamera::fieldOfViewAt(float speed) { return kRestFieldOfView + kFieldOfViewGain * speedShare(speed); }

void CarCamera::onStart() { raycastLayers = ~ignoreLayers; }

platform::RigidBody* CarCamera::carBody() {
  if (!target) return nullptr;
  auto* body = target->root().gameObject().getComponent<platform::RigidBody>();
  if (!body && !warnedNoBody_) {
    warnedNoBody_ = true;
    platform::Log::warning("CarCamera on '" + name() + "': the topmost object of its target ('" +
                           target->root().gameObject().name() + "') has no RigidBody");
  }
  return body;
}

void CarCamera::onFixedStep() {
  platform::RigidBody* body = carBody();
  if (!body) return;
  Vec3 v = body->velocity();
  float t = platform::clamp01(velocityDamping * platform::Time::deltaTime());
  currentVelocity = prevVelocity + (v - prevVelocity) * t;
  currentVelocity.y = 0;
  prevVelocity = currentVelocity;
}

void CarCamera::onLateFrame() {
  platform::RigidBody* body = carBody();
  if (!body) return;
  float speed = body->velocity().magnitude();
  // The player's camera settings: a distance factor, and a field of view around the usual 60.
  if (auto* camera = getComponent<platform::Camera>())
    camera->fieldOfView = fieldOfViewAt(speed) + player_view::fieldOfViewChange();

  // At rest, or creeping (a car rolling back a little on a start slope), there is no direction of
  // travel worth following: the car's heading stands in for it, so the camera waits behind the
  // car instead of sitting on its look point or swinging round to its nose.
  bool creeping = prevVelocity.magnitude() < kCreepSpeed;
  currentVelocity = currentVelocity.normalized();
  Vec3 travel = currentVelocity;
  if (creeping || travel == Vec3{}) {
    Vec3 heading = target->root().forward();
    travel = Vec3{heading.x, 0, heading.z}.normalized();
  }
  Vec3 look = target->position() + Vec3{0, height, 0};
  float d = trailingDistance(speed) * player_view::distanceFactor();
  Vec3 pos{look.x - d * travel.x, look.y, look.z - d * travel.z};

  // Pulled in front of a wall between the look point and the chosen place. Trigger volumes
  // (coins, gates, checkpoints) are no walls.
  Vec3 toCamera = pos - look;
  if (toCamera.sqrMagnitude() > 0 &&
      platform::Physics::raycast(look, toCamera, hit, d, raycastLayers, platform::QueryTriggerInteraction::Ignore))
    pos = hit.point;

  transform().setPosition(pos);
  transform().lookAt(look);
}

SKIDLINE_REGISTER(CarCamera, "CarCamera") {
  r.field("target", &CarCamera::target);
  r.field("height", &CarCamera::height);
  r.field("velocityDamping", &CarCamera::velocityDamping);
  r.field("ignoreLayers", &CarCamera::ignoreLayers);
}
