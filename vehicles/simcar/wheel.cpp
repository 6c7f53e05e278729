#include "vehicles/simcar/wheel.h"

#include <cmath>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/data/link_checks.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/solid_raycast.h"
#include "vehicles/simcar/skidmarks.h"

using namespace platform;

namespace simcar {

namespace {

// The smallest positive single-precision value: the limit below which a slip reads as none.
constexpr float kTiny = std::numeric_limits<float>::denorm_min();

// v < 0 ? 0 : (v > 1 ? 1 : v), NaN kept, written as the min and max the processor does without a
// branch (road speeds sit at the fade's ends, where a branch would be mispredicted).
float clamp01f(float v) {
  const float r = 1.0f < v ? 1.0f : v;
  return 0.0f > r ? 0.0f : r;
}

// Quat::angleAxis(degrees, up) and (degrees, right), worked out without normalising the axis.
Quat aboutUp(float degrees) {
  const float h = degrees * kDeg2Rad * 0.5f;
  const float s = std::sin(h);
  return {0.0f * s, s, 0.0f * s, std::cos(h)};
}
Quat aboutRight(float degrees) {
  const float h = degrees * kDeg2Rad * 0.5f;
  const float s = std::sin(h);
  return {s, 0.0f * s, 0.0f * s, std::cos(h)};
}
// The wheel model's turn, Quat::euler(spin, steer, 0) (no roll: angleAxis(0, forward) is the
// identity quaternion), made every step.
Quat modelTurn(float spinDegrees, float steerDegrees) {
  return aboutUp(steerDegrees) * aboutRight(spinDegrees) * Quat(0, 0, 0, 1);
}

Lanes lanes(Vec3 v) { return Lanes{v.x, v.y, v.z, 0}; }
Vec3 vec(Lanes l) { return Vec3(l[0], l[1], l[2]); }
#if defined(__clang__)
Lanes yzx(Lanes v) { return __builtin_shufflevector(v, v, 1, 2, 0, 3); }
Lanes zxy(Lanes v) { return __builtin_shufflevector(v, v, 2, 0, 1, 3); }
#else
using LaneIndex = int __attribute__((vector_size(16)));
Lanes yzx(Lanes v) { return __builtin_shuffle(v, LaneIndex{1, 2, 0, 3}); }
Lanes zxy(Lanes v) { return __builtin_shuffle(v, LaneIndex{2, 0, 1, 3}); }
#endif
// dot(a, b) summed as Vec3's dot sums it.
float dot(Lanes a, Lanes b) {
  const Lanes p = a * b;
  return p[0] + p[1] + p[2];
}

// A rotation ready to turn vectors: v + 2w (u x v) + u x (2 (u x v)), u the quaternion's vector part.
struct Rotation {
  Lanes uYzx, uZxy;
  float w;
  explicit Rotation(Quat q) : uYzx(yzx(Lanes{q.x, q.y, q.z, 0})), uZxy(zxy(Lanes{q.x, q.y, q.z, 0})), w(q.w) {}
  Lanes operator*(Lanes v) const {
    const Lanes t = (uYzx * zxy(v) - uZxy * yzx(v)) * 2.0f;
    return v + t * w + (uYzx * zxy(t) - uZxy * yzx(t));
  }
};

// A vector normalised, or zero when it is too short to have a direction.
Vec3 direction(Vec3 v) {
  float m = v.magnitude();
  return m > 0.00001f ? v / m : Vec3();
}

}  // namespace

Wheel::Curve Wheel::longitudinalCurve(float Fz) const {
  const float F = Fz * 0.001f;  // kN
  Curve c;
  c.C = b[0];
  c.D = F * (b[1] * F + b[2]);
  c.B = (b[3] * F + b[4]) * std::exp(-b[5] * F) / (b[0] * (b[1] * F + b[2]));
  c.E = b[6] * F * F + b[7] * F + b[8];
  c.shiftF = b[9] * F;
  c.shift0 = b[10];
  return c;
}

float Wheel::CalcLongitudinalForce(float Fz, float slip) const { return longitudinalCurve(Fz).at(slip); }

float Wheel::CalcLateralForce(float Fz, float angle) const {
  const float F = Fz * 0.001f;
  const float C = a[0];
  const float D = F * (a[1] * F + a[2]);
  const float BCD = a[3] * std::sin(2.0f * std::atan(F / a[4]));
  const float B = BCD / (C * D);
  const float E = a[6] * F + a[7];
  const float S = angle * 57.2957763671875f + a[9] * F + a[10];  // degrees
  const float Sv = a[12] * F + a[13];
  const float BS = B * S;
  return Sv + D * std::sin(C * std::atan(BS + E * (std::atan(BS) - BS)));
}

float Wheel::CalcLongitudinalForceUnit(float Fz, float slip) const { return CalcLongitudinalForce(Fz, slip * maxSlip); }

// Read off the longitudinal curve on purpose: the lateral coefficients only place the peak angle.
float Wheel::CalcLateralForceUnit(float Fz, float angle) const { return CalcLongitudinalForce(Fz, angle * maxAngle); }

Vec3 Wheel::CombinedForce(float Fz, float slip, float angle) const { return vec(Tyre(*this, Fz, angle).force(slip)); }

Wheel::Tyre::Tyre(const Wheel& w, float Fz, float slipAngle)
    : curve(w.longitudinalCurve(Fz)),
      maxSlip(w.maxSlip),
      maxAngle(w.maxAngle),
      uA(slipAngle / w.maxAngle),
      uA2(uA * uA),
      tangent(lanes(cross(Vec3(1, 0, 0), w.groundNormal))),
      localVelo(w.localVelo) {}

// The friction circle on one load's curve: the unit curves are both read off the longitudinal one.
[[gnu::always_inline]] inline Lanes Wheel::Tyre::force(float slip) const {
  const float uS = slip / maxSlip;
  const float p = std::sqrt(uS * uS + uA2);
  if (!(p > kTiny)) return Lanes{};
  float F[2];
  curve.at({p * maxAngle, p * maxSlip}, F);
  const float Flat = F[0], Flong = F[1];
  if (slip < -0.8f) {
    // Much slower than the road, as when locked: the whole force opposes the wheel's motion.
    return lanes(-direction(localVelo)) * (std::fabs(uA / p * Flat) + std::fabs(uS / p * Flong));
  }
  const Lanes side{1, 0, 0, 0};
  return side * (uA / p * Flat) + tangent * (uS / p * Flong);
}

void Wheel::InitSlipMaxima() {
  const float step = 0.001f;
  const float load = 4000;
  auto peak = [&](auto curve) {
    float x = step;
    float previous = curve(x);
    if (!(previous > 0)) return 0.0f;
    // Stops at the first value that does not rise, at the latest where rounding swallows the step.
    while (true) {
      x += step;
      float f = curve(x);
      if (!(previous < f)) return x - step;
      previous = f;
    }
  };
  maxSlip = peak([&](float s) { return CalcLongitudinalForce(load, s); });
  maxAngle = peak([&](float s) { return CalcLateralForce(load, s); });
}

Vec3 Wheel::SuspensionForce() {
  normalForce = compression * fullCompressionSpringForce;
  return up * (suspensionForceInput + (normalForce - damping * dot(localVelo, groundNormal)));
}

float Wheel::SlipRatio() const { return slipRatioOf(wheelVelo, forward, angularVelocity); }

float Wheel::slipRatioOf(Vec3 velo, Vec3 fwd, float spin) const { return slipRatioAt(dot(velo, fwd), spin); }

float Wheel::slipRatioAt(float v, float spin) const {
  // At exactly no road speed the ratio takes its limit from either side (the low-speed fade makes
  // it 0.25 x the tread speed), so a spinning wheel on a car at rest pushes it off.
  if (v == 0) return 0.25f * (spin * radius);
  const float speed = std::fabs(v);
  return clamp01f(speed * 0.25f) * (spin * radius - v) / speed;
}

float Wheel::SlipAngle() const {
  const Vec3 flat(localVelo.x, 0, localVelo.z);
  if (flat.x * flat.x + flat.z * flat.z < kTiny) return 0;
  const float nx = direction(flat).x;
  const float f = clamp01f(localVelo.magnitude() * 0.5f);
  return -std::asin(nx) * f * f;
}

int Wheel::SubSteps(float w) {
  const float q = (100.0f - std::fabs(w)) / 10.0f;
  return q >= 1.0f ? static_cast<int>(q) : 1;  // also 1 for a spin that is not a number
}

float Wheel::resistingTorque() const {
  return frictionTorque + brakeFrictionTorque * brake + handbrakeFrictionTorque * handbrake + driveFrictionTorque;
}

float Wheel::spinDown(float w, float frictionDelta) {
  // Friction stops the wheel; it never reverses it.
  if (std::fabs(w) > frictionDelta) return w > 0 ? w - frictionDelta : w + frictionDelta;
  return 0;
}

Vec3 Wheel::RoadForce() {
  const float dt = Time::deltaTime();
  const int steps = SubSteps(angularVelocity);
  const float inv = 1.0f / static_cast<float>(steps);
  const float I = inertia + drivetrainInertia;
  const float driveDelta = driveTorque * dt * inv / I;
  const float frictionDelta = resistingTorque() * dt * inv / I;
  const float target = maxSteeringAngle * steering;
  const float mass = body ? body->mass() : 1.0f;
  const float forceScale = inv * grip;
  // What stays the same over the sub-steps is worked out once: the load's curve, the slip angle
  // (localVelo is measured once per step) and the steering rotation while the angle holds. The
  // sub-steps run on locals; the fields get the last sub-step's values at the end.
  const float angleOfSlip = SlipAngle();
  const Tyre tyre(*this, normalForce, angleOfSlip);
  float spin = angularVelocity;
  Lanes velo = lanes(wheelVelo);
  const Rotation world(worldRotation_);
  Quat steer = localRotation;
  Rotation steerRotation(steer);
  Lanes fwd = lanes(forward);
  float slip = slipRatio;
  float steerAngle = lastAngle_;
  Lanes total{};
  for (int i = 0; i < steps; ++i) {
    const float angle = oldAngle + (static_cast<float>(i) / static_cast<float>(steps)) * (target - oldAngle);
    if (i == 0 || angle != steerAngle) {
      steerAngle = angle;
      steer = aboutUp(angle);
      steerRotation = Rotation(steer);
      fwd = world * (steerRotation * Lanes{0, 0, 1, 0});
    }
    slip = slipRatioAt(dot(velo, fwd), spin);
    const Lanes f = tyre.force(slip) * forceScale;
    const Lanes fw = world * (steerRotation * f);
    // The road's reaction brakes the spin that drives the car.
    spin = spinDown(spin + driveDelta - f[2] * radius * dt / I, frictionDelta);
    // The wheel's own force changes the body's velocity at the wheel for the next sub-step's slip.
    velo += fw / mass * dt * inv;
    total += fw;
  }
  lastAngle_ = steerAngle;
  localRotation = steer;
  inverseLocalRotation = steer.inverse();
  forward = vec(fwd);
  right = worldRotation_ * (steer * Vec3::right());
  slipRatio = slip;
  slipAngle = angleOfSlip;
  angularVelocity = spin;
  wheelVelo = vec(velo);
  oldAngle = target;
  const float along = angularVelocity * radius - dot(wheelVelo, forward);
  const float across = dot(wheelVelo, right);
  slipVelo = std::sqrt(along * along + across * across);
  return vec(total);
}

void Wheel::onStart() {
  body = getComponentInParent<RigidBody>();
  InitSlipMaxima();
  skid = engine().findObjectOfType<Skidmarks>();
  if (RigidBody* rb = body.get()) fullCompressionSpringForce = rb->mass() * massFraction * 2 * -Physics::gravity().y;
}

void Wheel::onFixedStep() {
  RigidBody* rb = body.get();
  if (!rb) return;
  const float dt = Time::deltaTime();
  worldRotation_ = transform().rotation();
  const Vec3 p = transform().position();
  up = worldRotation_ * Vec3::up();
  // A body at rest may sleep; drive torque must still reach the road.
  if (driveTorque != 0 && rb->isSleeping()) rb->wakeUp();

  RaycastHit hit;
  // The nearest solid ground below, never the car's own colliders (trigger volumes are passed through).
  const bool grounded = solidRaycast(p, -up, hit, radius + suspensionTravel, rb);
  if (grounded) {
    const Quat toLocal = worldRotation_.inverse();
    groundNormal = toLocal * (inverseLocalRotation * hit.normal);
    compression = 1 - (hit.distance - radius) / suspensionTravel;
    wheelVelo = rb->getPointVelocity(p);
    localVelo = toLocal * (inverseLocalRotation * wheelVelo);
    suspensionForce = SuspensionForce();
    roadForce = RoadForce();  // after the suspension: the tyre uses this step's load
    rb->addForceAtPosition(suspensionForce + roadForce, p);
  } else {
    compression = 0;
    suspensionForce = roadForce = Vec3();
    slipRatio = 0;
    const float I = inertia + drivetrainInertia;
    const float w = driveTorque * dt / I + angularVelocity;
    const float frictionDelta = resistingTorque() * dt / I;
    angularVelocity = spinDown(w, frictionDelta);
  }

  Skidmarks* marks = skid.get();
  if (marks && std::fabs(slipRatio) > 0.2f)
    lastSkid = marks->AddSkidMark(hit.point, hit.normal, std::fabs(slipRatio) - 0.2f, lastSkid);
  else
    lastSkid = -1;

  compression = clamp01f(compression);
  rotation += angularVelocity * dt;
  if (Object* m = model.get()) {
    m->transform().setLocalPosition(Vec3(0, (compression - 1) * suspensionTravel, 0));
    m->transform().setLocalRotation(modelTurn(rotation * 57.29578f, maxSteeringAngle * steering));
  }
}

}  // namespace simcar

using simcar::Wheel;

SKIDLINE_REGISTER(Wheel, "Wheel") {
  platform::dumpedField(r, "radius", &Wheel::radius);
  platform::dumpedField(r, "suspensionTravel", &Wheel::suspensionTravel);
  platform::dumpedField(r, "damping", &Wheel::damping);
  platform::dumpedField(r, "inertia", &Wheel::inertia);
  platform::dumpedField(r, "grip", &Wheel::grip);
  platform::dumpedField(r, "brakeFrictionTorque", &Wheel::brakeFrictionTorque);
  platform::dumpedField(r, "handbrakeFrictionTorque", &Wheel::handbrakeFrictionTorque);
  platform::dumpedField(r, "frictionTorque", &Wheel::frictionTorque);
  platform::dumpedField(r, "maxSteeringAngle", &Wheel::maxSteeringAngle);
  platform::dumpedField(r, "model", &Wheel::model);
  platform::dumpedField(r, "massFraction", &Wheel::massFraction);
  platform::dumpedField(r, "a", &Wheel::a);
  platform::dumpedField(r, "b", &Wheel::b);
  platform::dumpedField(r, "driveTorque", &Wheel::driveTorque);
  platform::dumpedField(r, "driveFrictionTorque", &Wheel::driveFrictionTorque);
  platform::dumpedField(r, "drivetrainInertia", &Wheel::drivetrainInertia);
  platform::dumpedField(r, "brake", &Wheel::brake);
  platform::dumpedField(r, "handbrake", &Wheel::handbrake);
  platform::dumpedField(r, "steering", &Wheel::steering);
  platform::dumpedField(r, "suspensionForceInput", &Wheel::suspensionForceInput);
  platform::dumpedField(r, "angularVelocity", &Wheel::angularVelocity);
  platform::dumpedField(r, "slipRatio", &Wheel::slipRatio);
  platform::dumpedField(r, "slipAngle", &Wheel::slipAngle);
  platform::dumpedField(r, "slipVelo", &Wheel::slipVelo);
  platform::dumpedField(r, "compression", &Wheel::compression);
  platform::dumpedField(r, "fullCompressionSpringForce", &Wheel::fullCompressionSpringForce);
  platform::dumpedField(r, "normalForce", &Wheel::normalForce);
  platform::dumpedField(r, "wheelVelo", &Wheel::wheelVelo);
  platform::dumpedField(r, "localVelo", &Wheel::localVelo);
  platform::dumpedField(r, "groundNormal", &Wheel::groundNormal);
  platform::dumpedField(r, "suspensionForce", &Wheel::suspensionForce);
  platform::dumpedField(r, "roadForce", &Wheel::roadForce);
  platform::dumpedField(r, "up", &Wheel::up);
  platform::dumpedField(r, "right", &Wheel::right);
  platform::dumpedField(r, "forward", &Wheel::forward);
  platform::dumpedField(r, "localRotation", &Wheel::localRotation);
  platform::dumpedField(r, "inverseLocalRotation", &Wheel::inverseLocalRotation);
  platform::dumpedField(r, "rotation", &Wheel::rotation);
  platform::dumpedField(r, "oldAngle", &Wheel::oldAngle);
  platform::dumpedField(r, "maxSlip", &Wheel::maxSlip);
  platform::dumpedField(r, "maxAngle", &Wheel::maxAngle);
  platform::dumpedField(r, "lastSkid", &Wheel::lastSkid);
  platform::dumpedField(r, "body", &Wheel::body);
  platform::dumpedField(r, "skid", &Wheel::skid);
  r.validate([](const Wheel& w, std::string& e) {
    if (w.a.size() < 14)
      e = "a: needs at least 14 coefficients, has " + std::to_string(w.a.size());
    else if (w.b.size() < 11)
      e = "b: needs at least 11 coefficients, has " + std::to_string(w.b.size());
    return e.empty();
  });
}

// A wheel pushes the car body on its own object or above it; without one the scene does not load.
[[maybe_unused]] static const bool wheelNeedsBody =
    platform::addLinkedCheck(typeid(Wheel), [](const platform::Component& c, std::string& e) {
      if (c.gameObject().getComponentInParent<platform::RigidBody>()) return true;
      e = "body: no RigidBody on the wheel's object or above it";
      return false;
    });
