#include "settings/frame_rate_readout.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/number_format.h"
#include "platform/render/screen.h"
#include "platform/ui/gui.h"
#include "settings/gui_sizing.h"

using namespace platform;

std::string GoogleMobileAdsDemoScript::outputMessage;
std::string GGFS::outputMessage;

std::string FrameRateReadout::readoutText(float deltaTime) {
  float rate = 1.0f / deltaTime;
  // No frame measured yet: 1/0 has no useful digits to show.
  if (!std::isfinite(rate)) return "-- fps";
  // Whole frames per second, halves rounded away from zero.
  return formatFixed(std::round(rate), 0) + " fps";
}

void FrameRateReadout::onGui() {
  int width = Screen::width(), height = Screen::height();
  GuiStyle style;
  style.alignment = TextAlign::LowerRight;
  style.fontSize = settings_gui::truncateToInt(static_cast<double>(height) * 0.06);
  style.normal.textColor = Color(0, 0, 0.5f, 1);
  Gui::label(Rect{0, 0, static_cast<float>(width), static_cast<float>(height)}, readoutText(deltaTime), style);
  settings_gui::fitButtonFontToScreen();
}

void GoogleMobileAdsDemoScript::onFrame() { deltaTime += (Time::deltaTime() - deltaTime) * kSmoothing; }

namespace {
template <class T>
void describeReadout(TypeBuilder<T>& r) {
  r.field("deltaTime", &T::deltaTime);
  r.field("hasShownAdOneTime", &T::hasShownAdOneTime);
}
}  // namespace

SKIDLINE_REGISTER(GoogleMobileAdsDemoScript, "GoogleMobileAdsDemoScript") { describeReadout(r); }
SKIDLINE_REGISTER(GGFS, "GGFS") { describeReadout(r); }
