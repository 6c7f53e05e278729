#pragma once
// A camera rig that looks straight down on a followed target from a set height, e.g. for picking
// targets on a map. Without a target it stays where it is.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {

class TopDownCamera : public Component {
 public:
  Ref<Transform> target;
  float height = 30;  // metres above the target

  void follow(Transform& t) { target = Ref<Transform>(t); }
  // Drops the target; the camera stays where it is.
  void resetTarget() { target.reset(); }
  bool hasTarget() const { return static_cast<bool>(target); }

  void onLateFrame() override;
};

}  // namespace platform
