/*
 * Three followers that each frame read a car or wheel and write to their own object. Mudguard and
 * suspension record their rest pose at start and rebuild from it every frame, so the offsets never
 * accumulate.
 */
#include "vehicles/arcade/car_parts.h"

#include "platform/data/registry.h"
#include "platform/render/mesh_renderer.h"
#include "vehicles/arcade/car_controller.h"

using namespace platform;

namespace Vehicles::Car {

void BrakeLight::onStart() { m_Renderer = getComponent<MeshRenderer>(); }

void BrakeLight::onFrame() {
  CarController* c = car.get();
  // With no car the lamp is switched off.
  if (MeshRenderer* lamp = m_Renderer.get()) lamp->setEnabled(c && c->BrakeInput() > 0);
}

void Mudguard::onStart() { m_OriginalRotation = transform().localRotation(); }

void Mudguard::onFrame() {
  float steer = carController ? carController->CurrentSteerAngle() : 0;
  transform().setLocalRotation(m_OriginalRotation * Quat::angleAxis(steer, Vec3::up()));
}

void Suspension::onStart() {
  if (Object* w = wheel.get()) m_TargetOriginalPosition = w->transform().localPosition();
  m_Origin = transform().localPosition();
}

void Suspension::onFrame() {
  Object* w = wheel.get();
  if (!w) return;
  // Both offsets are local: a wheel that started at height 0.3 and is now at 0.35 puts the part
  // 0.05 above its origin.
  transform().setLocalPosition(m_Origin + (w->transform().localPosition() - m_TargetOriginalPosition));
}

SKIDLINE_REGISTER(BrakeLight, "Vehicles.Car.BrakeLight") { r.field("car", &BrakeLight::car); }
SKIDLINE_REGISTER(Mudguard, "Vehicles.Car.Mudguard") { r.field("carController", &Mudguard::carController); }
SKIDLINE_REGISTER(Suspension, "Vehicles.Car.Suspension") { r.field("wheel", &Suspension::wheel); }

}  // namespace Vehicles::Car
