#include "vehicles/arcade/driver_input.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "flow/hit_targets.h"
#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/input/gamepad.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_types.h"
#include "platform/ui/widgets.h"
#include "vehicles/arcade/car_controller.h"

using namespace platform;

namespace Vehicles::Car {

namespace {

constexpr const char* kWin = "--You Win--";
constexpr const char* kLoading = "Loading... (Please Wait)";

// The whole family: who needs how many pickups, and what happens then.
constexpr std::array<DriverInput::Row, 10> kRows{{
    {"Vehicles.Car.CarUserControl", 127, "Congrats. You Win!", "Win"},
    {"Vehicles.Car.CarUserControl9", 28, kWin, "levelMenuMo"},
    {"Vehicles.Car.CarUserControl11", 32, kWin, "levelMenuMo"},
    {"Vehicles.Car.CarUserControl13", 2, kWin, "levelMenuMo"},
    {"Vehicles.Car.CarUserControl14", 2, kWin, "levelMenuMo"},
    {"Vehicles.Car.CarUserControlC2MOt", 4, kWin, "levelMenuMo"},
    {"Vehicles.Car.CarUserControl666Mo", 20, kLoading, "C2MOt"},
    {"Vehicles.Car.CarUserControlC3", 35, kLoading, "C4MO"},
    {"Vehicles.Car.drive", 20, kLoading, "C2MOt"},
    {"Vehicles.Car.drive_2", 20, kLoading, "C2MOt"},
}};

void show(const Ref<Text>& label, std::string text) {
  if (Text* t = label.get()) t->setText(std::move(text));
}

}  // namespace

std::span<const DriverInput::Row> DriverInput::rows() { return kRows; }

void DriverInput::onCreate() {
  // A driver may sit on a child of the car, so that a level can switch the driving off alone.
  m_Car = getComponent<CarController>();
  if (!m_Car) m_Car = getComponentInParent<CarController>();
}

void DriverInput::onDisable() {
  // Nobody drives any more: the torques of the last step must not keep the car going.
  if (CarController* car = m_Car.get(); car && car->isActiveAndEnabled()) car->Move(0, 0, 0, 1);
}

void DriverInput::onStart() {
  count = 0;
  SetCountText();
  show(winText, "");
}

void DriverInput::onFixedStep() {
  CarController* car = m_Car.get();
  if (!car) return;
  float h = VirtualInput::getAxis("Horizontal");
  float v = VirtualInput::getAxis("Vertical");
  if (currentRunOptions().autopilot) {
    DriveCommand c = autopilot_.next(*car);
    h = c.steering;
    v = c.throttle;
  }
  // The vertical axis is both throttle and footbrake: Move keeps the positive part as throttle
  // and reads the negative part as braking (reversing when slow).
  car->Move(h, v, v, 0);
}

void DriverInput::onCollisionEnter(const platform::Collision& collision) {
  constexpr float kHardImpact = 6;   // m/s into the surface: a crash, not a scrape
  constexpr float kFullImpact = 20;  // m/s that shakes at full strength
  constexpr float kRumbleSeconds = 0.25f;
  if (collision.contacts.empty()) return;
  float into = std::fabs(platform::dot(collision.relativeVelocity, collision.contacts.front().normal));
  if (into >= kHardImpact) platform::Gamepad::rumble(std::min(1.0f, into / kFullImpact), kRumbleSeconds);
}

void DriverInput::onTriggerEnter(Collider& other) {
  Object& pickup = other.gameObject();
  // A pickup already taken this step (touched by a second collider of the car) counts once.
  if (!pickup.compareTag("Pick Up") || !pickup.activeInHierarchy()) return;
  pickup.setActive(false);
  ++count;
  SetCountText();
}

void DriverInput::SetCountText() {
  show(countText, countLabel(count));
  if (count >= row_->goal) {
    show(winText, row_->message);
    engine().scenes().loadScene(row_->scene);
  }
}

template <class T>
void DriverInput::describe(TypeBuilder<T>& r, const Row&) {
  r.field("countText", &DriverInput::countText);
  r.field("winText", &DriverInput::winText);
  r.field("count", &DriverInput::count);
  r.method("SetCountText", &DriverInput::SetCountText);
}

#define SKIDLINE_DRIVER_INPUT(Name, index)    \
  Name::Name() : DriverInput(kRows[index]) {} \
  SKIDLINE_REGISTER_AS(Name, DriverInput, kRows[index].component) { DriverInput::describe(r, kRows[index]); }

SKIDLINE_DRIVER_INPUT(CarUserControl, 0)
SKIDLINE_DRIVER_INPUT(CarUserControl9, 1)
SKIDLINE_DRIVER_INPUT(CarUserControl11, 2)
SKIDLINE_DRIVER_INPUT(CarUserControl13, 3)
SKIDLINE_DRIVER_INPUT(CarUserControl14, 4)
SKIDLINE_DRIVER_INPUT(CarUserControlC2MOt, 5)
SKIDLINE_DRIVER_INPUT(CarUserControl666Mo, 6)
SKIDLINE_DRIVER_INPUT(CarUserControlC3, 7)
SKIDLINE_DRIVER_INPUT(drive, 8)
SKIDLINE_DRIVER_INPUT(drive_2, 9)

}  // namespace Vehicles::Car
