/*
 * Turns held keys, or the autopilot's choice of them, into gradually moving steering, throttle,
 * brake and handbrake values. onFrame keeps these between frames, moves them at rates set by speed
 * or by the slip ratio from the drivetrain's physics step, and then hands them to the drivetrain
 * and wheels. TractionHelper works beside this: it reads the steering those front wheels were
 * given and rewrites their grip.
 */
#include "vehicles/simcar/car_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/input/input.h"
#include "platform/math/number_format.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/gui.h"
#include "vehicles/arcade/ai_route.h"
#include "vehicles/arcade/autopilot.h"
#include "vehicles/simcar/drivetrain.h"
#include "vehicles/simcar/wheel.h"

using namespace platform;

namespace simcar {

namespace {

float clamp01f(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

RigidBody* CarController::body() const { return getComponent<RigidBody>(); }

float CarController::slipVelo() const {
  float sum = 0;
  const float n = static_cast<float>(wheels.size());
  for (auto& w : wheels)
    if (Wheel* wheel = w.get()) sum += wheel->slipVelo / n;
  return sum;
}

void CarController::onStart() {
  RigidBody* rb = body();
  if (rb) {
    if (Transform* marker = centerOfMass.get()) rb->setCenterOfMass(marker->localPosition());
    // The factor multiplies the tensor the body has now, so a second run would compound it: 1.5
    // twice gives 2.25.
    rb->setInertiaTensor(rb->inertiaTensor() * inertiaFactor);
  }
  drivetrain = getComponent<Drivetrain>();
}

void CarController::autopilotKeys(float& steer, bool& accel, bool& brake) const {
  if (!currentRunOptions().autopilot) return;
  auto* route = getComponent<Vehicles::Car::AIRoute>();
  RigidBody* rb = body();
  if (!route || !route->target || !rb) return;
  constexpr float kCruise = 45;  // m/s on a straight
  const float speed = rb->velocity().magnitude();
  Vehicles::Car::DriveCommand c = Vehicles::Car::followRoute(transform(), rb->velocity(), speed, kCruise, *route->target);
  steer = c.steering;
  // Below 3 m/s the accelerator is held whatever the route asks, so a standing car pulls away.
  // Above that, commands from -0.3 to 0.05 press neither key.
  accel = c.throttle > 0.05f || speed < 3;
  brake = c.throttle < -0.3f && speed > 3;
}

void CarController::onFrame() {
  const float dt = Time::deltaTime();
  Drivetrain* dtrain = drivetrain.get();
  RigidBody* rb = body();
  const float slip = dtrain ? dtrain->slipRatio : 0;

  // The steering value that would point the front wheels along the direction of travel.
  const Vec3 v = rb ? rb->velocity() : Vec3();
  const float speed = v.magnitude();
  float target = 0;
  Wheel* first = wheels.empty() ? nullptr : wheels[0].get();
  // The sideways share of the velocity is the sine of the drift angle, which becomes a fraction of
  // full lock: sliding 15 degrees to the right with a 30 degree lock gives 0.5. Below 1 m/s the
  // target stays centred, which also avoids dividing by zero speed.
  if (speed >= 1 && first) {
    const Vec3 f = transform().forward();
    const float s = std::clamp((f.x * v.z - f.z * v.x) / speed, -1.0f, 1.0f);
    target = std::asin(s) / (first->maxSteeringAngle * -3.14159265f / 180.0f);
  }

  float input = 0;
  if (Input::getKey(KeyCode::LeftArrow)) input = -1;
  if (Input::getKey(KeyCode::RightArrow)) input = 1;
  bool accelKey = Input::getKey(KeyCode::UpArrow);
  bool brakeKey = Input::getKey(KeyCode::DownArrow);
  autopilotKeys(input, accelKey, brakeKey);
  // Steering rate in locks per second. With the default times at 20 m/s, turning in runs at 1 /
  // (1.2 + 20 * 0.1) = 0.3125 and releasing at 1 / 0.6 = 1.67.
  auto rate = [&](bool releasing) {
    const float time = releasing ? steerReleaseTime : steerTime;
    const float veloTime = releasing ? veloSteerReleaseTime : veloSteerTime;
    return 1 / (time + speed * veloTime);
  };
  if (input < steering) {
    float r = rate(steering > 0);
    // Steering back toward the direction of travel speeds up with the gap: 0.5 past the target at
    // factor 4 triples the rate.
    if (steering > target) r = r * (1 + (steering - target) * steerCorrectionFactor);
    steering = std::max(steering - r * dt, input);
  } else if (input > steering) {
    float r = rate(steering < 0);
    if (steering < target) r = r * (1 + (target - steering) * steerCorrectionFactor);
    steering = std::min(steering + r * dt, input);
  }

  // In automatic reverse the down arrow drives and the up arrow brakes. That braking pulls
  // throttleInput below 0, which the drivetrain needs to toggle back to first gear at idle.
  if (dtrain && dtrain->automatic && dtrain->gear == 0) std::swap(accelKey, brakeKey);

  if (Input::getKey(KeyCode::LeftShift)) {
    throttle += dt / throttleTime;
    throttleInput += dt / throttleTime;
  } else if (accelKey) {
    // From a slip of 0.1 on, traction control closes the throttle; without it the throttle still
    // opens, but ten times slower by default.
    if (slip < 0.1f)
      throttle += dt / throttleTime;
    else if (tractionControl)
      throttle -= dt / throttleReleaseTime;
    else
      throttle += dt / throttleTimeTraction;
    // A negative demand left from braking is dropped at once, so the automatic does not take it
    // for a wish to change direction.
    if (throttleInput < 0) throttleInput = 0;
    brake = 0;
    throttleInput += dt / throttleTime;
  } else {
    throttle -= dt / (slip < 0.2f ? throttleReleaseTime : throttleReleaseTimeTraction);
  }
  throttle = clamp01f(throttle);

  // Braking comes after the accelerator and overrides it: the throttle drops to 0 in one frame,
  // while the brake builds up over time.
  if (brakeKey) {
    throttle = 0;
    brake += dt / (slip < 0.2f ? throttleTime : throttleTimeTraction);
    throttleInput -= dt / throttleTime;
  } else {
    brake -= dt / (slip < 0.2f ? throttleReleaseTime : throttleReleaseTimeTraction);
  }
  brake = clamp01f(brake);
  throttleInput = std::clamp(throttleInput, -1.0f, 1.0f);

  handbrake = clamp01f(handbrake + (Input::getKey(KeyCode::Space) ? dt : -dt));

  const float now = static_cast<float>(Time::time());
  // With shiftSpeed at 0.8, 0.4 s after a shift gives half throttle. The initial lastShiftTime of
  // -1 allows full throttle from time 0, as 1 / 0.8 clamps to 1.
  if (dtrain) {
    // The throttle comes back over shiftSpeed seconds after a manual shift.
    dtrain->throttle = throttle * clamp01f((now - lastShiftTime) / shiftSpeed);
    dtrain->throttleInput = throttleInput;
    if (Input::getKeyDown(KeyCode::A)) {
      lastShiftTime = now;
      dtrain->ShiftUp();
    }
    if (Input::getKeyDown(KeyCode::Z)) {
      lastShiftTime = now;
      dtrain->ShiftDown();
    }
  }

  for (auto& w : wheels)
    if (Wheel* wheel = w.get()) {
      wheel->brake = brake;
      wheel->handbrake = handbrake;
      wheel->steering = steering;
    }
}

void CarController::onGui() {
  RigidBody* rb = body();
  const float speed = rb ? rb->velocity().magnitude() : 0;
  speedText_.assign("km/h: ").append(formatNumber(speed * 3.6f));  // refilled in place every frame
  Gui::label(Rect(0, 60, 100, 200), speedText_);
  static const std::string tractionText = "Traction Control (bypassed by shift key)";  // made once, not every frame
  tractionControl = Gui::toggle(Rect(0, 80, 300, 20), tractionControl, tractionText);
}

// The first front wheel's grip serves as the base for all of them, so it must be read before
// onFrame lowers any.
void TractionHelper::onStart() {
  Wheel* first = front.empty() ? nullptr : front[0].get();
  oldGrip = first ? first->grip : 0;
}

void TractionHelper::onFrame() {
  RigidBody* rb = getComponent<RigidBody>();
  if (!rb) return;
  const Vec3 v = rb->velocity();
  const Vec3 u = transform().up();
  Vec3 h = v - u * dot(v, u);
  const float length = h.magnitude();
  h = length > 0.00001f ? h / length : Vec3();
  // Motion to the right of the heading gives a negative angle, so a negative product with the
  // steering means the wheels point toward the travel. A yaw of 2 rad/s at factor 0.1 then leaves
  // 80% of oldGrip, and 10 rad/s leaves none.
  angle = -std::asin(std::clamp(dot(cross(transform().forward(), h), u), -1.0f, 1.0f));
  angularVelo = rb->angularVelocity().y;
  for (auto& w : front)
    if (Wheel* wheel = w.get())
      wheel->grip = angle * wheel->steering < 0 ? oldGrip * (1 - clamp01f(std::fabs(angularVelo) * compensationFactor)) : oldGrip;
}

}  // namespace simcar

using simcar::CarController;
using simcar::TractionHelper;

SKIDLINE_REGISTER(CarController, "CarController") {
  platform::dumpedField(r, "wheels", &CarController::wheels);
  platform::dumpedField(r, "centerOfMass", &CarController::centerOfMass);
  platform::dumpedField(r, "inertiaFactor", &CarController::inertiaFactor);
  platform::dumpedField(r, "shiftSpeed", &CarController::shiftSpeed);
  platform::dumpedField(r, "throttleTime", &CarController::throttleTime);
  platform::dumpedField(r, "throttleTimeTraction", &CarController::throttleTimeTraction);
  platform::dumpedField(r, "throttleReleaseTime", &CarController::throttleReleaseTime);
  platform::dumpedField(r, "throttleReleaseTimeTraction", &CarController::throttleReleaseTimeTraction);
  platform::dumpedField(r, "tractionControl", &CarController::tractionControl);
  platform::dumpedField(r, "steerTime", &CarController::steerTime);
  platform::dumpedField(r, "veloSteerTime", &CarController::veloSteerTime);
  platform::dumpedField(r, "steerReleaseTime", &CarController::steerReleaseTime);
  platform::dumpedField(r, "veloSteerReleaseTime", &CarController::veloSteerReleaseTime);
  platform::dumpedField(r, "steerCorrectionFactor", &CarController::steerCorrectionFactor);
  platform::dumpedField(r, "steering", &CarController::steering);
  platform::dumpedField(r, "throttle", &CarController::throttle);
  platform::dumpedField(r, "brake", &CarController::brake);
  platform::dumpedField(r, "handbrake", &CarController::handbrake);
  platform::dumpedField(r, "throttleInput", &CarController::throttleInput);
  platform::dumpedField(r, "lastShiftTime", &CarController::lastShiftTime);
  platform::dumpedField(r, "drivetrain", &CarController::drivetrain);
}

SKIDLINE_REGISTER(TractionHelper, "TractionHelper") {
  platform::dumpedField(r, "front", &TractionHelper::front);
  platform::dumpedField(r, "compensationFactor", &TractionHelper::compensationFactor);
  // onStart overwrites oldGrip, and onFrame the two fields after it.
  platform::dumpedField(r, "oldGrip", &TractionHelper::oldGrip);
  platform::dumpedField(r, "angle", &TractionHelper::angle);
  platform::dumpedField(r, "angularVelo", &TractionHelper::angularVelo);
}
