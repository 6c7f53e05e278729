#include "cameras/follow_camera.h"

#include <cmath>
#include <limits>

#include "cameras/player_view.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/render/camera.h"

using platform::Quat;
using platform::Vec3;

platform::Ref<platform::Transform> SmoothCameraFollow::target;

namespace {
constexpr float kNoSpeedLimit = std::numeric_limits<float>::infinity();
constexpr float kSnapDoneDegrees = 3;
// A swing that has come to rest on the target's yaw (the short way round) is done too: a target
// yaw just above 0 approached from below converges on 360 without ever crossing it, so the
// wrapped angles alone would keep the snap going for as long as the target held that heading.
constexpr float kSwingArrivedDegrees = 0.01f;

// a - 360 * floor(a / 360), kept within 0..360 against rounding.
float wrapDegrees(float a) { return platform::clamp(a - 360.0f * std::floor(a / 360.0f), 0.0f, 360.0f); }

// Angle in degrees between two directions; 0 when either is too short to tell.
float angleBetween(Vec3 a, Vec3 b) {
  float lengths = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (lengths < 1e-15f) return 0;
  return std::acos(platform::clamp(dot(a, b) / lengths, -1.0f, 1.0f)) * platform::kRad2Deg;
}
}  // namespace

void SmoothCameraFollow::setSharedTarget(platform::Transform& t) { target = platform::Ref<platform::Transform>(t); }

float SmoothCameraFollow::AngleDistance(float a, float b) { return std::fabs(wrapDegrees(a) - wrapDegrees(b)); }

void SmoothCameraFollow::onLateFrame() {
  if (target) Apply();
}

void SmoothCameraFollow::Apply() {
  Vec3 targetCenter = target->position();
  targetHeight = targetCenter.y + height;
  if (platform::Input::getButton("Fire2") && !isSnapping) {
    isSnapping = true;
    velocity = Vec3{};
  }
  if (isSnapping)
    ApplySnapping(targetCenter);
  else
    ApplyPositionDamping({targetCenter.x, targetHeight, targetCenter.z});
  SetUpRotation(targetCenter);
}

float SmoothCameraFollow::playerDistance() const { return distance * player_view::distanceFactor(); }

void SmoothCameraFollow::ApplyPositionDamping(Vec3 targetCenter) {
  const float dt = platform::Time::deltaTime();
  Vec3 p = transform().position();
  // Keeps the current bearing: only the distance and the height are damped.
  Vec3 dir = Vec3{p.x - targetCenter.x, 0, p.z - targetCenter.z}.normalized();
  Vec3 aim = targetCenter + dir * playerDistance();
  Vec3 next;
  next.x = platform::smoothDamp(p.x, aim.x, velocity.x, smoothLag, maxSpeed, dt);
  next.z = platform::smoothDamp(p.z, aim.z, velocity.z, smoothLag, maxSpeed, dt);
  next.y = platform::smoothDamp(p.y, targetCenter.y, velocity.y, smoothLag, maxSpeed, dt);
  transform().setPosition(next);
}

void SmoothCameraFollow::ApplySnapping(Vec3 targetCenter) {
  const float dt = platform::Time::deltaTime();
  Vec3 p = transform().position();
  float targetAngle = target->eulerAngles().y;
  float d = Vec3{p.x - targetCenter.x, 0, p.z - targetCenter.z}.magnitude();
  float currentAngle = transform().eulerAngles().y;

  // Turns the short way; a target exactly opposite is reached turning the positive way.
  float angle = platform::smoothDampAngle(currentAngle, targetAngle, velocity.x, snapLag, kNoSpeedLimit, dt);
  float dist = platform::smoothDamp(d, playerDistance(), velocity.z, snapLag, kNoSpeedLimit, dt);
  Vec3 behind = Quat::angleAxis(angle, Vec3::up()) * Vec3::back();
  Vec3 next = targetCenter + behind * dist;
  next.y = platform::smoothDamp(p.y, targetCenter.y + height, velocity.y, smoothLag, maxSpeed, dt);
  transform().setPosition(next);

  if (AngleDistance(angle, targetAngle) < kSnapDoneDegrees ||
      std::fabs(platform::deltaAngle(angle, targetAngle)) < kSwingArrivedDegrees) {
    isSnapping = false;
    velocity = Vec3{};
  }
}

void SmoothCameraFollow::SetUpRotation(Vec3 centerPos) {
  Vec3 p = transform().position();
  Quat yaw = Quat::lookRotation({centerPos.x - p.x, 0, centerPos.z - p.z}, Vec3::up());
  const float along = playerDistance();
  Quat pitch = Quat::lookRotation({0, -height, along}, Vec3::up());
  transform().setRotation(yaw * pitch);

  // Lift the view when the target centre would show above clampHeadPositionScreenSpace.
  auto* camera = getComponent<platform::Camera>();
  if (!camera) return;
  if (authoredFieldOfView_ < 0) authoredFieldOfView_ = camera->fieldOfView;
  camera->fieldOfView = authoredFieldOfView_ + player_view::fieldOfViewChange();
  platform::Ray centerRay = camera->viewportPointToRay({0.5f, 0.5f, 1});
  platform::Ray topRay = camera->viewportPointToRay({0.5f, clampHeadPositionScreenSpace, 1});
  float centerY = centerRay.getPoint(along).y;
  float topY = topRay.getPoint(along).y;
  float a = angleBetween(centerRay.direction, topRay.direction);
  // Both rays at the same height (the head clamp at mid-screen, a rolled camera): no estimate.
  float spread = centerY - topY;
  if (std::fabs(spread) < 1e-6f) return;
  float extra = (a / spread) * (centerY - centerPos.y);
  if (!std::isfinite(extra) || extra < a) return;
  transform().setRotation(transform().rotation() * Quat::euler(-(extra - a), 0, 0));
}

SKIDLINE_REGISTER(SmoothCameraFollow, "SmoothCameraFollow") {
  r.field("distance", &SmoothCameraFollow::distance);
  r.field("height", &SmoothCameraFollow::height);
  r.field("smoothLag", &SmoothCameraFollow::smoothLag);
  r.field("maxSpeed", &SmoothCameraFollow::maxSpeed);
  r.field("snapLag", &SmoothCameraFollow::snapLag);
  r.field("clampHeadPositionScreenSpace", &SmoothCameraFollow::clampHeadPositionScreenSpace);
  r.method("SetTarget", &SmoothCameraFollow::SetTarget);
}
