/*
 * Switches the bikes' control mode when the kind of the latest input changes.
 */
#include "vehicles/bike/bike_touch_mode.h"

#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "vehicles/bike/bike_control.h"

using namespace platform;

void BikeTouchMode::onFrame() {
  const int touch = Input::lastInputWasTouch() ? 1 : 0;
  // applied_ starts at -1, so the first frame hands out a mode even without a change.
  if (touch == applied_) return;
  applied_ = touch;
  for (BikeControl* b : engine().findObjectsOfType<BikeControl>())
    b->controlMode = touch ? ControlMode::touch : ControlMode::simple;
}

SKIDLINE_REGISTER(BikeTouchMode, "BikeTouchMode") {}
