#pragma once
// The frame-rate readout in the lower-right corner, drawn with the immediate-mode GUI.
// GoogleMobileAdsDemoScript smooths the frame time itself; GGFS only draws, so its readout keeps
// showing the "no measurement yet" text.
#include <string>

#include "platform/core/component.h"

class FrameRateReadout : public platform::Component {
 public:
  float deltaTime = 0;             // smoothed frame time, seconds
  bool hasShownAdOneTime = false;  // kept for authored data; nothing reads it

  void onGui() override;

  // "50 fps" for a smoothed frame time of 0.02 s; "-- fps" while there is no measurement (a frame
  // time of 0, or one so small that its rate is not a finite number).
  static std::string readoutText(float deltaTime);
  // Weight of the newest frame in the smoothed frame time.
  static constexpr float kSmoothing = 0.1f;
};

class GoogleMobileAdsDemoScript : public FrameRateReadout {
 public:
  static std::string outputMessage;  // class-wide; nothing reads it
  static void OutputMessage(const std::string& message) { outputMessage = message; }

  void onFrame() override;
};

class GGFS : public FrameRateReadout {
 public:
  static std::string outputMessage;  // class-wide; nothing reads it
  static void OutputMessage(const std::string& message) { outputMessage = message; }
};
