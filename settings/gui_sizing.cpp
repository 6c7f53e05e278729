#include "settings/gui_sizing.h"

#include <climits>
#include <cmath>

#include "platform/render/screen.h"
#include "platform/ui/gui.h"

namespace settings_gui {

int truncateToInt(double value) {
  if (!std::isfinite(value)) return INT_MIN;
  double t = std::trunc(value);
  if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX)) return INT_MIN;
  return static_cast<int>(t);
}

void fitButtonFontToScreen() {
  // The product is a float, as the screen width times a float factor.
  float size = static_cast<float>(platform::Screen::width()) * 0.035f;
  platform::Gui::skin().button.fontSize = truncateToInt(size);
}

}  // namespace settings_gui
