#pragma once
// Named axes and buttons (assets/input.json). Several entries may share a name; the axis then
// reads the entry with the largest magnitude and the button is held while any entry's positive
// key is held.
//
// File format:
//   { "axes": [ { "name": "Horizontal", "kind": "keys", "positive": ["right", "d"],
//                 "negative": ["left", "a"], "sensitivity": 3, "gravity": 3, "snap": true },
//               { "name": "Horizontal", "kind": "gamepad", "gamepadAxis": 0, "dead": 0.19 },
//               { "name": "Mouse X", "kind": "mouse", "mouseAxis": "x", "sensitivity": 0.1 } ] }
// "positive" and "negative" take a key name or a list of them (gamepad buttons are keys:
// "joystick button 0"). Digital sources (kind "keys") move toward their target at `sensitivity`
// per second, fall back to 0 at `gravity` per second and, with `snap`, restart from 0 when
// reversing. Gamepad axes (0 left x, 1 left y up, 2 right x, 3 right y up, 4 and 5 triggers)
// apply the dead zone `dead` and scale by `sensitivity`. Mouse axes ("x", "y", "wheel") read the
// frame's movement in pixels (wheel: notches) times `sensitivity`. `invert` flips any entry.
// Unset fields: keys sensitivity 3, gravity 3, dead 0.001; gamepad sensitivity 1, dead 0.19;
// mouse sensitivity 0.1. Unknown fields and key names are errors.
#include <string>
#include <vector>

#include "platform/input/key_code.h"

namespace platform {

enum class AxisKind { Keys, Gamepad, Mouse };
enum class MouseAxis { X, Y, Wheel };

inline constexpr int kGamepadAxisCount = 8;

struct AxisSetting {
  std::string name;
  AxisKind kind = AxisKind::Keys;
  std::vector<KeyCode> positive;
  std::vector<KeyCode> negative;
  int gamepadAxis = 0;
  MouseAxis mouseAxis = MouseAxis::X;
  float sensitivity = 3;  // keys: axis units per second towards the pressed end; analog: a factor
  float gravity = 3;      // axis units per second back to 0 when released (keys only)
  float dead = 0.001f;    // axis units: smaller analog values read as 0
  bool snap = false;
  bool invert = false;
  int side = 0;  // gamepad axes: 0 the whole axis, +1 or -1 only that half (set by key bindings)
};

struct InputSettings {
  std::vector<AxisSetting> axes;

  static InputSettings defaults();
  // Reads settings from JSON text; on failure returns false with one message naming `fileName`,
  // the entry (index and name) and the field.
  static bool parse(const std::string& text, const std::string& fileName, InputSettings& out, std::string& error);
};

}  // namespace platform
