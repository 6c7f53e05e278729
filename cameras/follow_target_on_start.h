#pragma once
// Names the follow cameras' target in a level's scene file: when it starts, its own object becomes
// the target every SmoothCameraFollow trails.
#include "platform/core/component.h"

class FollowTargetOnStart : public platform::Component {
 public:
  void onStart() override;
};
