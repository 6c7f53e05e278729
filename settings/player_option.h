#pragma once
// Keeps one widget of the options screen in step with one entry of the player's settings: a
// slider shows a number (volumes, camera distance, field of view, render scale), a toggle a
// switch (full screen, vsync, auto-accelerate), a dropdown one of its `choices` (speed unit,
// touch steering, window size "1280x720"). A change is stored at once; the settings file is
// written at the end of the frame.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Text;
}

class PlayerOption : public platform::Component {
 public:
  std::string entry;                 // the settings entry, or "windowSize"
  std::vector<std::string> choices;  // a dropdown's values, in the order of its options
  // A dropdown whose entry needs a device the machine lacks ("tilt" without a motion sensor)
  // shows `unavailable` and keeps the first choice.
  std::string needsSensor;
  std::string unavailable = "not on this device";
  // A slider's value in words on this label: "percent" (0.7 -> "70%"), "degrees" ("72°"),
  // "times" ("1.2x"), anything else the plain number.
  platform::Ref<platform::Text> valueLabel;
  std::string valueFormat;

  static std::string valueText(float value, const std::string& format);

  void onStart() override;

 private:
  void show();
  void store();
  void showValue();
  bool showing_ = false;
};
