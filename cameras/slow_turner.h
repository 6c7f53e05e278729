#pragma once
// Turns its object steadily about its own up axis by a fixed step every rendered frame, so the
// speed follows the frame rate (18 degrees a second at 60 frames a second).
#include "platform/core/component.h"

class GRCamRotate : public platform::Component {
 public:
  static constexpr float kDegreesPerFrame = 0.3f;
  void onFrame() override;
};
