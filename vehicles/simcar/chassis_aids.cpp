/*
 * Adds suspension, drag and lift forces in the physics step. The anti-roll bar only leaves a force
 * input on its two wheels, while drag and wing push the rigid body directly.
 */
#include "vehicles/simcar/chassis_aids.h"

#include <cmath>

#include "platform/data/field_writing.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/simcar/wheel.h"

using namespace platform;

namespace simcar {

void AntiRollBar::onFixedStep() {
  Wheel* w1 = wheel1.get();
  Wheel* w2 = wheel2.get();
  if (!w1 || !w2) return;
  // The compressions the wheels published (clamped) at the end of their last step.
  const float d = w1->compression - w2->compression;
  // The inputs are equal and opposite: compressions of 0.6 and 0.4 at the default coefficient give
  // about 2000 and -2000.
  w1->suspensionForceInput = d * coefficient;
  w2->suspensionForceInput = -d * coefficient;
}

// Multiplying by the absolute value squares the speed but keeps its sign, so drag opposes motion
// either way: 20 m/s forward at 0.5 gives -400 N.
Vec3 AerodynamicResistance::Drag(Vec3 v) const {
  const Vec3& c = coefficients;
  return Vec3(-2 * c.x * v.x * std::fabs(v.x), -2 * c.y * v.y * std::fabs(v.y), -2 * c.z * v.z * std::fabs(v.z));
}

void AerodynamicResistance::onFixedStep() {
  RigidBody* rb = getComponent<RigidBody>();
  if (!rb) return;  // drag needs the body on its own object
  const Vec3 local = transform().inverseTransformDirection(rb->velocity());
  rb->addForce(transform().transformDirection(Drag(local)));
}

void Wing::onStart() { body = getComponentInParent<RigidBody>(); }

void Wing::onFixedStep() {
  RigidBody* rb = body.get();
  if (!rb) return;
  // A negative coefficient presses down. Applying the force at the wing's position also turns the
  // body when the wing sits off its centre of mass.
  rb->addForceAtPosition(transform().up() * (liftCoefficient * rb->velocity().sqrMagnitude()), transform().position());
}

}  // namespace simcar

using simcar::AerodynamicResistance;
using simcar::AntiRollBar;
using simcar::Wing;

SKIDLINE_REGISTER(AntiRollBar, "AntiRollBar") {
  platform::dumpedField(r, "wheel1", &AntiRollBar::wheel1);
  platform::dumpedField(r, "wheel2", &AntiRollBar::wheel2);
  platform::dumpedField(r, "coefficient", &AntiRollBar::coefficient);
}

SKIDLINE_REGISTER(AerodynamicResistance, "AerodynamicResistance") {
  platform::dumpedField(r, "coefficients", &AerodynamicResistance::coefficients);
}

SKIDLINE_REGISTER(Wing, "Wing") {
  platform::dumpedField(r, "liftCoefficient", &Wing::liftCoefficient);
  platform::dumpedField(r, "body", &Wing::body);
}
