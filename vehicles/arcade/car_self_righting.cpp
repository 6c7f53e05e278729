/*
 * Keeps the last time the car was upright or moving, and lifts and levels it once that time is
 * more than m_WaitTime old.
 */
#include "vehicles/arcade/car_self_righting.h"

#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/quaternion.h"
#include "platform/physics/rigid_body.h"

using namespace platform;

namespace Vehicles::Car {

void CarSelfRighting::onStart() { m_Rigidbody = getComponent<RigidBody>(); }

void CarSelfRighting::onFrame() {
  float now = static_cast<float>(Time::time());
  float speed = m_Rigidbody ? m_Rigidbody->velocity().magnitude() : 0;
  // Either condition restarts the wait; a car exactly on its side has up().y of 0 and counts as
  // overturned.
  if (transform().up().y > 0 || speed > m_VelocityThreshold) m_LastOkTime = now;
  // Last fine at 10 s with a 3 s wait, it is righted on the first frame after 13 s.
  if (now > m_LastOkTime + m_WaitTime) RightCar();
}

void CarSelfRighting::RightCar() {
  transform().setPosition(transform().position() + Vec3::up() * 1.0f);
  // Roll removed; heading and pitch kept.
  transform().setRotation(Quat::lookRotation(transform().forward(), Vec3::up()));
}

SKIDLINE_REGISTER(CarSelfRighting, "Vehicles.Car.CarSelfRighting") {
  r.field("m_WaitTime", &CarSelfRighting::m_WaitTime);
  r.field("m_VelocityThreshold", &CarSelfRighting::m_VelocityThreshold);
  r.method("RightCar", &CarSelfRighting::RightCar);
}

}  // namespace Vehicles::Car
