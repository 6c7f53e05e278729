#pragma once
// The input the UI reads each frame: pointers (the mouse and each touch) and navigation.
#include <string>
#include <vector>

#include "platform/math/vector.h"

namespace platform {

class Engine;

struct UiPointer {
  int id = -1;        // -1 the mouse (left button), 0.. touches
  Vec2 position;      // screen pixels from the top left
  bool down = false;  // went down this frame
  bool held = false;  // is down
  bool up = false;    // was released this frame
};

struct UiInput {
  std::vector<UiPointer> pointers;
  Vec2 navigation;      // -1..1 on each axis, y up: arrows, "Horizontal"/"Vertical"
  Vec2 navigationTap;   // a direction key that went down this frame, even if already released
  bool submit = false;  // went down this frame
  bool cancel = false;  // went down this frame
};

// Reads this frame's UI input from the engine's input system into `into` (nothing when there is
// none), reusing its room so steady frames allocate nothing.
void readUiInput(Engine& engine, UiInput& into);

}  // namespace platform

namespace platform {
// The touch controls' way into the virtual-input layer; `source` tells the controls apart.
void setVirtualTouchAxis(const void* source, const std::string& axis, float value, bool held);
void setVirtualTouchButton(const void* source, const std::string& button, bool down);
}  // namespace platform
