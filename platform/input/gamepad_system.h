#pragma once
// The player's gamepads through SDL's game-controller layer: pads are picked up when plugged in
// and let go when pulled out (checked every frame, so it needs no window or event loop), extra
// mappings come from a gamecontrollerdb.txt in the settings folder, and the first pad plugged in
// drives: its buttons become "joystick button N" and its sticks and triggers the gamepad axes.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/gamepad.h"

namespace platform {

class GamepadSystem : public EngineSystem, public Gamepad::Backend {
 public:
  // `mappingsFile`: a gamecontrollerdb.txt; missing is fine, a bad one is logged.
  explicit GamepadSystem(const std::string& mappingsFile = {});
  ~GamepadSystem() override;
  GamepadSystem(const GamepadSystem&) = delete;
  GamepadSystem& operator=(const GamepadSystem&) = delete;

  static std::string defaultMappingsFile();

  void beginFrame() override;
  // Picks up new pads, lets go of gone ones and feeds the driving pad to the input system.
  void poll();

  void rumble(float strength, float seconds) override;
  int connectedCount() const override { return static_cast<int>(pads_.size()); }
  // SDL's instance id of the pad that drives, or -1.
  int drivingPad() const;

 private:
  struct Pad {
    int instance;
    void* controller;  // SDL_GameController
  };
  void feed(const Pad& pad);
  void releaseFed();

  std::vector<Pad> pads_;  // in the order they were plugged in
  bool ready_ = false;
  int fedFrom_ = -1;  // the pad whose state the input system holds
};

}  // namespace platform
