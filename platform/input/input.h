#pragma once
// What components ask of input. Every read reflects the state latched at the start of the
// current rendered frame: "down" and "up" are true for exactly one rendered frame per press and
// release (a fixed step reads the edges of the frame it runs in). With no input system running,
// everything reads as released and zero.
//
// Coordinates: window pixels with the origin at the top left and y growing downward, the same
// way canvas rectangles and the runner's {"mouse": [x, y]} are written. The "Mouse Y" axis is
// positive when the pointer moves up the screen.
#include <string_view>

#include "platform/input/key_code.h"
#include "platform/input/touch.h"
#include "platform/math/vector.h"

namespace platform {

class Input {
 public:
  static bool getKey(KeyCode key);
  static bool getKeyDown(KeyCode key);
  static bool getKeyUp(KeyCode key);
  // By name ("joystick button 5", "f9"): an unknown name logs one error per name and reads false.
  static bool getKey(std::string_view keyName);
  static bool getKeyDown(std::string_view keyName);
  static bool getKeyUp(std::string_view keyName);

  // Named axes of the input settings: smoothed, and raw (-1, 0, 1 for keys; sticks after the
  // dead zone; mouse movement this frame). An unknown name logs one error per name and reads 0.
  static float getAxis(std::string_view axisName);
  static float getAxisRaw(std::string_view axisName);
  // Named buttons: the positive keys of the axis entries of that name. Unknown: one error, false.
  static bool getButton(std::string_view buttonName);
  static bool getButtonDown(std::string_view buttonName);
  static bool getButtonUp(std::string_view buttonName);

  // Any key, gamepad button or mouse button held / gone down this frame (also a runner button).
  static bool anyKey();
  static bool anyKeyDown();

  static Vec2 mousePosition();
  static bool getMouseButton(int button);  // 0 primary, 1 secondary, 2 middle
  static bool getMouseButtonDown(int button);
  static bool getMouseButtonUp(int button);
  static Vec2 mouseScrollDelta();  // wheel movement this frame (y: away from the user)

  static int touchCount();
  // Touch i of this frame, 0 <= i < touchCount(); outside that range a touch with fingerId -1.
  static Touch touch(int index);
  // Whether the latest input was a touch; on-screen pads show only then.
  static bool lastInputWasTouch();
};

}  // namespace platform
