/*
 * Carries one settings entry between PlayerSettings and the slider, toggle or dropdown on the same
 * object. onStart() subscribes store() to the widgets it finds and then calls show(), which loads
 * the entry into them; after that a change event runs store(), which writes the widget's value
 * back. The flag showing_ keeps the two directions apart, so that loading is not taken for a
 * change. The entry "windowSize" has its own path, as text converted to and from the window's
 * width and height.
 */
#include "settings/player_option.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/data/player_settings.h"
#include "platform/data/registry.h"
#include "platform/input/motion_sensor.h"
#include "platform/ui/widgets.h"

using platform::PlayerSettings;

namespace {

std::string windowSizeText(const PlayerSettings::WindowPlace& w) {
  return std::to_string(w.width) + "x" + std::to_string(w.height);
}

}  // namespace

void PlayerOption::onStart() {
  // The listeners hold a Ref instead of `this`, so a widget event that arrives after this
  // component is gone does nothing.
  auto self = platform::Ref<PlayerOption>(this);
  auto changed = [self] {
    if (PlayerOption* o = self.get()) o->store();
  };
  bool found = false;
  if (auto* s = getComponent<platform::Slider>()) found = true, s->onValueChanged.addListener(changed);
  if (auto* t = getComponent<platform::Toggle>()) found = true, t->onValueChanged.addListener(changed);
  if (auto* d = getComponent<platform::Dropdown>()) {
    found = true;
    if (!needsSensor.empty() && !platform::MotionSensor::available()) {
      // With interactable off, show() and store() both pass over the dropdown, so this placeholder
      // is not matched against `choices` or stored.
      d->options = {unavailable};
      d->interactable = false;
    }
    d->onValueChanged.addListener(changed);
  }
  if (!found) platform::Log::error("PlayerOption on '" + gameObject().name() + "': the object has no slider, toggle or dropdown");
  show();
}

std::string PlayerOption::valueText(float value, const std::string& format) {
  char out[32];
  if (format == "percent")
    std::snprintf(out, sizeof out, "%d%%", static_cast<int>(std::lround(value * 100)));
  else if (format == "degrees")
    std::snprintf(out, sizeof out, "%d\u00b0", static_cast<int>(std::lround(value)));
  else if (format == "times")
    std::snprintf(out, sizeof out, "%.1fx", value);
  else
    std::snprintf(out, sizeof out, "%g", value);
  return out;
}

// Reads the slider, not the settings, so store() can refresh the label before it writes the entry.
void PlayerOption::showValue() {
  auto* text = valueLabel.get();
  auto* slider = getComponent<platform::Slider>();
  if (text && slider) text->setText(valueText(slider->value(), valueFormat));
}

void PlayerOption::show() {
  const PlayerSettings& s = PlayerSettings::instance();
  showing_ = true;  // the widgets' change events while showing are not the player's
  if (auto* w = getComponent<platform::Slider>()) w->setValue(s.getFloat(entry));
  if (auto* w = getComponent<platform::Toggle>()) w->setIsOn(s.getBool(entry));
  if (auto* w = getComponent<platform::Dropdown>(); w && w->interactable) {
    std::string now = entry == "windowSize" ? windowSizeText(s.window()) : s.getString(entry);
    auto it = std::find(choices.begin(), choices.end(), now);
    // A stored value that is not among the choices, such as an unlisted window size, leaves the
    // selection as it was.
    if (it != choices.end()) w->setValue(static_cast<int>(it - choices.begin()));
  }
  showing_ = false;
  // Needed here because store() returns before its own showValue() while showing_ is set.
  showValue();
}

void PlayerOption::store() {
  if (showing_) return;
  PlayerSettings& s = PlayerSettings::instance();
  showValue();
  if (auto* w = getComponent<platform::Slider>()) s.set(entry, w->value());
  if (auto* w = getComponent<platform::Toggle>()) s.set(entry, w->isOn());
  auto* d = getComponent<platform::Dropdown>();
  if (!d || !d->interactable || d->value() < 0 || d->value() >= static_cast<int>(choices.size())) return;
  const std::string& choice = choices[static_cast<size_t>(d->value())];
  if (entry != "windowSize") {
    s.set(entry, choice);
    return;
  }
  // Starts from the current placement, so fields other than width and height keep their values. A
  // choice that does not yield both numbers is dropped along with this copy.
  PlayerSettings::WindowPlace w = s.window();
  if (std::sscanf(choice.c_str(), "%dx%d", &w.width, &w.height) == 2) s.setWindow(w);
}

SKIDLINE_REGISTER(PlayerOption, "PlayerOption") {
  r.field("entry", &PlayerOption::entry);
  r.field("choices", &PlayerOption::choices);
  r.field("needsSensor", &PlayerOption::needsSensor);
  r.field("unavailable", &PlayerOption::unavailable);
  r.field("valueLabel", &PlayerOption::valueLabel);
  r.field("valueFormat", &PlayerOption::valueFormat);
}
