#pragma once
// The speedometer of a level's HUD: the speed of the body under `target` on a label, as a whole
// number in the unit the player chose in Options ("87 km/h" or "54 mph").
#include <string>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Text;
class Transform;
}  // namespace platform

class SpeedReadout : public platform::Component {
 public:
  platform::Ref<platform::Transform> target;  // a point on the car; its topmost object has the body
  platform::Ref<platform::Text> label;

  void onFrame() override;

  // "87 km/h" for 24.2 m/s with unit "km/h"; "mph" gives miles per hour.
  static std::string readoutText(float metresPerSecond, const std::string& unit);

 private:
  int shown_ = -1;  // the whole number on the label, so it is set only when it changes
  std::string shownUnit_;
};
