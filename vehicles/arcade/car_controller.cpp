/*
 * Turns steering, throttle and brake inputs into wheel torques and corrections to the body's
 * velocity, then derives gear, revs and tyre effects from the result. Move is the entry for each
 * step and its order matters: the handbrake is written after the drive and footbrake torques so
 * that it overrides them at the rear, and traction control comes last, leaving a torque that the
 * next call's ApplyDrive reads. onStart has to run first, since it finds the body and sets the
 * starting torque. Throughout, wheels 0 and 1 are the front pair and 2 and 3 the rear.
 */
#include "vehicles/arcade/car_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/mathf.h"
#include "platform/math/quaternion.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "vehicles/arcade/wheel_effects.h"

using namespace platform;

namespace Vehicles::Car {

// Shared by all cars, so changing it moves the shift points of each one. The gear code checks for
// zero or less before dividing by it.
int CarController::NoOfGears = 5;

// Rises fast and then flattens: 0 and 1 map to themselves, 0.5 to 0.75.
float CurveFactor(float x) { return 1 - (1 - x) * (1 - x); }
// Not clamped: a value above 1 runs past `to`, as in ULerp(1, 6, 1.2) = 7.
float ULerp(float from, float to, float value) { return (1 - value) * from + value * to; }

namespace {

// Unsigned angle in degrees; 0 when either vector has no length.
float angleDegrees(Vec3 a, Vec3 b) {
  float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
  if (d < 1e-15f) return 0;
  // Rounding can push the cosine of nearly parallel vectors just past 1, where acos has no result,
  // hence the clamp.
  return std::acos(std::clamp(dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
}

bool drives(CarDriveType type, int wheel) {
  switch (type) {
    case CarDriveType::FourWheelDrive: return true;
    case CarDriveType::FrontWheelDrive: return wheel < 2;
    case CarDriveType::RearWheelDrive: return wheel >= 2;
  }
  return false;
}

}  // namespace

// Null for a list that is too short as well as for an empty entry, so callers test the result. The
// index must not be negative.
WheelCollider* CarController::wheel(int i) const {
  return i < static_cast<int>(m_WheelColliders.size()) ? m_WheelColliders[i].get() : nullptr;
}

WheelEffects* CarController::effects(int i) const {
  return i < static_cast<int>(m_WheelEffects.size()) ? m_WheelEffects[i].get() : nullptr;
}

// In mph whatever m_SpeedType says, and over all three axes, so falling counts as speed too.
float CarController::CurrentSpeed() const {
  RigidBody* body = m_Rigidbody.get();
  return body ? body->velocity().magnitude() * kMetresPerSecondToMph : 0;
}

void CarController::onStart() {
  if (WheelCollider* w = wheel(0))
    if (RigidBody* body = w->attachedRigidbody()) body->setCenterOfMass(m_CentreOfMassOffset);
  // Any handbrake input locks the rear wheels.
  m_MaxHandbrakeTorque = std::numeric_limits<float>::max();
  m_Rigidbody = getComponent<RigidBody>();
  // The more traction control, the less torque at the start: a full torque of 2500 with a control
  // of 0.6 begins at 1000, and AdjustTorque builds it up from there while the tyres grip.
  m_CurrentTorque = m_FullTorqueOverAllWheels - m_TractionControl * m_FullTorqueOverAllWheels;
}

void CarController::Move(float steering, float accel, float footbrake, float handbrake) {
  for (int i = 0; i < kWheelCount; ++i) {
    WheelCollider* w = wheel(i);
    Object* mesh = i < static_cast<int>(m_WheelMeshes.size()) ? m_WheelMeshes[i].get() : nullptr;
    if (!w || !mesh) continue;
    Vec3 position;
    Quat rotation;
    w->getWorldPose(position, rotation);
    mesh->transform().setPositionAndRotation(position, rotation);
  }

  steering = std::clamp(steering, -1.0f, 1.0f);
  m_AccelInput = accel = std::clamp(accel, 0.0f, 1.0f);
  // The footbrake comes in as -1..0 and is flipped to 0..1. A driver can therefore pass one signed
  // value for both pedals: -0.4 gives no throttle and 0.4 brake, 0.4 gives throttle and no brake.
  m_BrakeInput = footbrake = -1 * std::clamp(footbrake, -1.0f, 0.0f);
  handbrake = std::clamp(handbrake, 0.0f, 1.0f);

  m_SteerAngle = steering * m_MaximumSteerAngle;
  for (int i = 0; i < 2; ++i)
    if (WheelCollider* w = wheel(i)) w->setSteerAngle(m_SteerAngle);

  SteerHelper();
  ApplyDrive(accel, footbrake);
  CapSpeed();

  if (handbrake > 0) {
    float torque = handbrake * m_MaxHandbrakeTorque;
    for (int i = 2; i < 4; ++i)
      if (WheelCollider* w = wheel(i)) w->setBrakeTorque(torque);
  }

  // Revs use last step's gear; the torque traction control trims applies from the next step.
  CalculateRevs();
  GearChanging();
  AddDownForce();
  CheckForWheelSpin();
  TractionControl();
}

// Turns the velocity by a share of the yaw gained since the last step, so the car slides less
// through a bend: 2 degrees of yaw with a helper of 0.5 turn the motion by 1 degree. The early
// return leaves m_OldRotation alone, so the first step after a jump compares with the yaw from
// before it.
void CarController::SteerHelper() {
  for (int i = 0; i < kWheelCount; ++i) {
    WheelCollider* w = wheel(i);
    WheelHit hit;
    if (w) w->getGroundHit(hit);
    // A wheel off the ground: the tyres cannot turn the car's motion, so leave it alone.
    if (hit.normal.sqrMagnitude() < 1e-10f) return;
  }
  float yaw = transform().rotation().yaw();
  // A jump of 10 degrees or more in one step (a wrap across 0/360 among them) is not applied.
  if (std::fabs(m_OldRotation - yaw) < 10 && m_Rigidbody) {
    float turn = (yaw - m_OldRotation) * m_SteerHelper;
    m_Rigidbody->setVelocity(Quat::angleAxis(turn, Vec3::up()) * m_Rigidbody->velocity());
  }
  m_OldRotation = yaw;
}

void CarController::ApplyDrive(float accel, float footbrake) {
  float wheelsDriven = m_CarDriveType == CarDriveType::FourWheelDrive ? 4.0f : 2.0f;
  // The total torque is divided among the driven wheels: 1000 at full throttle is 500 each with
  // two driven and 250 each with four.
  float thrust = accel * (m_CurrentTorque / wheelsDriven);
  for (int i = 0; i < kWheelCount; ++i)
    if (WheelCollider* w = wheel(i); w && drives(m_CarDriveType, i)) w->setMotorTorque(thrust);

  Vec3 velocity = m_Rigidbody ? m_Rigidbody->velocity() : Vec3{};
  // Decides what the footbrake means: a brake when moving above 5 mph within 50 degrees of the
  // car's facing, otherwise reverse.
  bool rollingForward = CurrentSpeed() > 5 && angleDegrees(transform().forward(), velocity) < 50;
  for (int i = 0; i < kWheelCount; ++i) {
    WheelCollider* w = wheel(i);
    if (!w) continue;
    if (rollingForward) {
      // Written even when the footbrake is 0, which is what releases the brakes, an earlier
      // handbrake included, while the car rolls.
      w->setBrakeTorque(m_BrakeTorque * footbrake);
    } else if (footbrake > 0) {
      // The brake is let go first, or it would hold the wheel against the reverse torque. That
      // torque replaces the thrust set above.
      w->setBrakeTorque(0);
      w->setMotorTorque(-m_ReverseTorque * footbrake);
    }
    // Otherwise the wheel keeps its brake torque (a handbrake stays on until either branch writes).
  }
}

void CarController::CapSpeed() {
  if (!m_Rigidbody) return;
  Vec3 velocity = m_Rigidbody->velocity();
  float speed = velocity.magnitude();
  float factor = m_SpeedType == SpeedType::MPH ? kMetresPerSecondToMph : kMetresPerSecondToKph;
  // Compared in the unit of m_Topspeed, then converted back to m/s: a limit of 100 mph leaves
  // about 44.7 m/s in the same direction.
  if (speed * factor > m_Topspeed) {
    Vec3 direction = speed < 1e-5f ? Vec3{} : velocity / speed;
    m_Rigidbody->setVelocity(direction * (m_Topspeed / factor));
  }
}

void CarController::AddDownForce() {
  WheelCollider* w = wheel(0);
  RigidBody* body = w ? w->attachedRigidbody() : nullptr;
  if (!body) return;
  // Pushes along the car's own down axis, not the world's, and grows in proportion to speed, so a
  // standing car gets none.
  body->addForce(-transform().up() * m_Downforce * body->velocity().magnitude());
}

float CarController::speedFraction() const {
  // A car with no top speed has no gearbox range; read it as standing still.
  if (!(MaxSpeed() > 0)) return 0;
  return std::fabs(CurrentSpeed() / MaxSpeed());
}

// Each gear covers an equal share of the top speed: with 5 gears, m_GearNum 2 spans 0.4 to 0.6. A
// call shifts by one gear at most, so a sudden change of speed takes several steps to catch up
// with.
void CarController::GearChanging() {
  if (NoOfGears <= 0) return;
  float f = speedFraction();
  float upLimit = (1.0f / NoOfGears) * (m_GearNum + 1);
  float downLimit = (1.0f / NoOfGears) * m_GearNum;
  if (m_GearNum > 0 && f < downLimit) {
    --m_GearNum;
  } else if (f > upLimit && m_GearNum < NoOfGears - 1) {
    ++m_GearNum;
  }
}

void CarController::CalculateGearFactor() {
  if (NoOfGears <= 0) return;
  float w = 1.0f / NoOfGears;
  float target = inverseLerp(w * m_GearNum, w * (m_GearNum + 1), speedFraction());
  // Closes part of the gap on each call, so revs glide after a shift instead of jumping: a 0.02 s
  // step covers a tenth of it. The cap at 1 stops a long step from overshooting the target.
  m_GearFactor += (target - m_GearFactor) * std::min(1.0f, std::max(0.0f, Time::deltaTime() * 5));
}

// Each gear has its own rev range, and the gear factor picks the place in it. With 5 gears and a
// boundary of 0.5, gear 2 runs from 0.32 to 0.7 and gear 3 starts at 0.42, so an upshift makes the
// revs fall.
void CarController::CalculateRevs() {
  CalculateGearFactor();
  float g = NoOfGears > 0 ? static_cast<float>(m_GearNum) / NoOfGears : 0;
  float low = ULerp(0, m_RevRangeBoundary, CurveFactor(g));
  float high = ULerp(m_RevRangeBoundary, 1, g);
  m_Revs = ULerp(low, high, m_GearFactor);
}

bool CarController::AnySkidSoundPlaying() const {
  for (int i = 0; i < kWheelCount; ++i)
    if (WheelEffects* e = effects(i); e && e->PlayingAudio()) return true;
  return false;
}

// The skid sound stays with the wheel that started it until that wheel grips. Another wheel still
// sliding then takes it over, in the same pass if its index is higher, otherwise on the next step.
void CarController::CheckForWheelSpin() {
  for (int i = 0; i < kWheelCount; ++i) {
    WheelCollider* w = wheel(i);
    WheelEffects* e = effects(i);
    if (!w || !e) continue;
    WheelHit hit;
    w->getGroundHit(hit);
    if (std::fabs(hit.forwardSlip) >= m_SlipLimit || std::fabs(hit.sidewaysSlip) >= m_SlipLimit) {
      e->EmitTyreSmoke();
      // One skid sound at a time: the lowest sliding wheel when none was playing.
      if (!AnySkidSoundPlaying()) e->PlayAudio();
      continue;
    }
    if (e->PlayingAudio()) e->StopAudio();
    e->EndSkidTrail();
  }
}

// All driven wheels adjust one shared torque in turn, so four-wheel drive changes it four times a
// step: with a control of 0.6 and every tyre gripping, it gains 24.
void CarController::TractionControl() {
  for (int i = 0; i < kWheelCount; ++i) {
    WheelCollider* w = wheel(i);
    if (!w || !drives(m_CarDriveType, i)) continue;
    WheelHit hit;
    w->getGroundHit(hit);
    AdjustTorque(hit.forwardSlip);
  }
}

void CarController::AdjustTorque(float forwardSlip) {
  // Only forward slip above the limit trims; the absolute value is not taken here. A torque
  // already below zero is raised instead, so trimming cannot carry it more than one cut below
  // zero.
  if (forwardSlip >= m_SlipLimit && m_CurrentTorque >= 0) {
    m_CurrentTorque -= 10 * m_TractionControl;
  } else {
    m_CurrentTorque += 10 * m_TractionControl;
    m_CurrentTorque = std::min(m_CurrentTorque, m_FullTorqueOverAllWheels);
  }
}

SKIDLINE_ENUM(CarDriveType, {{"FrontWheelDrive", CarDriveType::FrontWheelDrive},
                             {"RearWheelDrive", CarDriveType::RearWheelDrive},
                             {"FourWheelDrive", CarDriveType::FourWheelDrive}});
SKIDLINE_ENUM(SpeedType, {{"MPH", SpeedType::MPH}, {"KPH", SpeedType::KPH}});

SKIDLINE_REGISTER(CarController, "Vehicles.Car.CarController") {
  r.field("m_CarDriveType", &CarController::m_CarDriveType);
  r.field("m_WheelColliders", &CarController::m_WheelColliders);
  r.field("m_WheelMeshes", &CarController::m_WheelMeshes);
  r.field("m_WheelEffects", &CarController::m_WheelEffects);
  r.field("m_CentreOfMassOffset", &CarController::m_CentreOfMassOffset);
  r.field("m_MaximumSteerAngle", &CarController::m_MaximumSteerAngle);
  r.field("m_SteerHelper", &CarController::m_SteerHelper);
  r.field("m_TractionControl", &CarController::m_TractionControl);
  r.field("m_FullTorqueOverAllWheels", &CarController::m_FullTorqueOverAllWheels);
  r.field("m_ReverseTorque", &CarController::m_ReverseTorque);
  r.field("m_MaxHandbrakeTorque", &CarController::m_MaxHandbrakeTorque);
  r.field("m_Downforce", &CarController::m_Downforce);
  r.field("m_SpeedType", &CarController::m_SpeedType);
  r.field("m_Topspeed", &CarController::m_Topspeed);
  r.field("m_RevRangeBoundary", &CarController::m_RevRangeBoundary);
  r.field("m_SlipLimit", &CarController::m_SlipLimit);
  r.field("m_BrakeTorque", &CarController::m_BrakeTorque);
  // Checks the lengths of the lists, not whether their entries are set. The chain stops at the
  // first wrong list, so the error names that one alone.
  r.validate([](const CarController& c, std::string& error) {
    auto four = [&](size_t n, const char* field) {
      if (n == CarController::kWheelCount) return true;
      error = std::string(field) + ": expected 4 entries (front left, front right, rear left, rear right), found " +
              std::to_string(n);
      return false;
    };
    return four(c.m_WheelColliders.size(), "m_WheelColliders") && four(c.m_WheelMeshes.size(), "m_WheelMeshes") &&
           four(c.m_WheelEffects.size(), "m_WheelEffects");
  });
}

}  // namespace Vehicles::Car
