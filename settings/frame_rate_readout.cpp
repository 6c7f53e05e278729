#include "settings/frame_rate_readout.h"

#include <algorithm>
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
  // Kept clear of the screen's edges (the last letter and the descenders were cut off), and
  // ringed in white so the dark blue reads over a dark road as well as the sky.
  float margin = static_cast<float>(height) * 0.02f;
  Rect area{margin, margin, std::max(0.0f, width - 2 * margin), std::max(0.0f, height - 2 * margin)};
  std::string text = readoutText(deltaTime);
  GuiStyle halo = style;
  halo.normal.textColor = Color(1, 1, 1, 0.85f);
  float o = std::max(1.0f, style.fontSize / 16.0f);
  for (Vec2 d : {Vec2{-o, 0}, Vec2{o, 0}, Vec2{0, -o}, Vec2{0, o}})
    Gui::label(Rect{area.x + d.x, area.y + d.y, area.width, area.height}, text, halo);
  style.normal.textColor = Color(0, 0, 0.5f, 1);
  Gui::label(area, text, style);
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
