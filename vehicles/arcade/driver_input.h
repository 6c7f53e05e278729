#pragma once
// The player's driver components of the arcade car. All ten drive identically: every fixed step
// they pass the virtual "Horizontal" and "Vertical" axes to the car's Move (the vertical axis as
// both throttle and footbrake). Each also counts the "Pick Up" objects the car touches and, at
// its own goal, shows its message and loads its scene. With the runner's autopilot on, the car
// drives itself towards the nearest pickup, or along its route when it has one.
#include <span>
#include <string>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "vehicles/arcade/autopilot.h"

namespace platform {
class Text;
}

namespace Vehicles::Car {

class CarController;

class DriverInput : public platform::Component {
 public:
  struct Row {
    const char* component;  // registered type name
    int goal;               // pickups needed
    const char* message;    // shown in winText at the goal
    const char* scene;      // loaded at the goal
  };
  // Every member of the family, in one table.
  static std::span<const Row> rows();
  const Row& row() const { return *row_; }

  platform::Ref<platform::Text> countText;
  platform::Ref<platform::Text> winText;
  int count = 0;

  void SetCountText();

  void onCreate() override;
  void onStart() override;
  void onDisable() override;
  void onFixedStep() override;
  void onTriggerEnter(platform::Collider& other) override;
  // A hard knock (a wall, a landing) gives the player's gamepad a short rumble.
  void onCollisionEnter(const platform::Collision& collision) override;

  CarController* car() const { return m_Car.get(); }

  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

 protected:
  explicit DriverInput(const Row& row) : row_(&row) {}

 private:
  const Row* row_;
  platform::Ref<CarController> m_Car;
  Autopilot autopilot_;
};

SKIDLINE_FAMILY_MEMBER(CarUserControl, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControl9, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControl11, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControl13, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControl14, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControlC2MOt, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControl666Mo, DriverInput);
SKIDLINE_FAMILY_MEMBER(CarUserControlC3, DriverInput);
SKIDLINE_FAMILY_MEMBER(drive, DriverInput);
SKIDLINE_FAMILY_MEMBER(drive_2, DriverInput);

}  // namespace Vehicles::Car
