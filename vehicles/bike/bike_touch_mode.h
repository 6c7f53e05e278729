#pragma once
// On a bike level's touch pedals: the bikes listen to the pedals (touch mode) while the player's
// latest input was a touch, and to the keys and gamepad (simple mode) otherwise, so one level
// plays either way without a setting.
#include "platform/core/component.h"

class BikeTouchMode : public platform::Component {
 public:
  void onFrame() override;

 private:
  int applied_ = -1;  // the mode last handed to the bikes: 0 simple, 1 touch
};
