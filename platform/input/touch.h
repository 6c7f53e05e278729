#pragma once
// One finger on the screen as the touch widgets see it during a frame.
#include "platform/math/vector.h"

namespace platform {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  Vec2 position;       // window pixels, origin top left, y down (like mousePosition)
  Vec2 deltaPosition;  // movement since the previous frame, same axes
  TouchPhase phase = TouchPhase::Canceled;
};

}  // namespace platform
