/*
 * Merges on-screen controls with the settings' axes and buttons. Each touch source holds at most
 * one name at a time in sources_; button states are recomputed from the sources whenever one
 * changes, while axis values ease towards the held sum in beginFrame(). Reads then combine this
 * with what the InputSystem reports for the same name.
 */
#include "platform/input/virtual_input_state.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/data/player_settings.h"
#include "platform/input/input_system.h"

namespace platform {

namespace {

// Lands exactly on the target instead of overshooting: with step 0.1, 0.2 moves to 0.3 on the way
// to 1, and 0.95 goes straight to 1.
float moveTowards(float value, float target, float step) {
  if (std::fabs(target - value) <= step) return target;
  return value + (target > value ? step : -step);
}

// Names the game reads from the virtual layer whether or not a scene offers touch controls.
bool builtInName(std::string_view name) { return name == "Horizontal" || name == "Vertical" || name == "reset"; }

}  // namespace

void VirtualInputState::setTouchAxis(VirtualInput::SourceId source, std::string_view name, float value) {
  Held& h = sources_[source];
  if (!h.isAxis && !h.name.empty()) {  // the source held a button until now
    std::string previous = h.name;
    // The name is cleared before recounting so this source no longer counts for its old button,
    // which stays pressed only if another source holds it.
    h.name.clear();
    buttons_[previous].set(touchButtonHeld(previous));
  }
  h.name = std::string(name);
  h.isAxis = true;
  // clamp would let NaN through, and it would then stick in the smoothed value.
  h.value = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
  names_.emplace(name);
  // Keeps an existing entry, so grabbing a control again continues from its current smoothed
  // value.
  axes_.try_emplace(std::string(name));
}

void VirtualInputState::releaseSource(VirtualInput::SourceId source) {
  auto it = sources_.find(source);
  if (it == sources_.end()) return;
  // Copied because erasing the entry destroys the string. For an axis nothing more is needed: its
  // entry in axes_ stays and eases back to 0.
  std::string name = it->second.name;
  bool wasButton = !it->second.isAxis;
  sources_.erase(it);
  if (wasButton) buttons_[name].set(touchButtonHeld(name));
}

void VirtualInputState::setTouchButton(VirtualInput::SourceId source, std::string_view name, bool down) {
  names_.emplace(name);
  if (!down) {
    auto it = sources_.find(source);
    // Only a source holding this very button is dropped; a release for one name doesn't disturb an
    // axis or another button the source holds.
    if (it != sources_.end() && !it->second.isAxis && it->second.name == name) sources_.erase(it);
  } else {
    Held& h = sources_[source];
    if (h.isAxis || h.name != name) {  // the source switched what it holds
      std::string previous = h.name;
      bool wasButton = !h.isAxis && !previous.empty();
      // Replaced before the recount below, so the old button no longer sees this source.
      h = Held{std::string(name), false, 0};
      if (wasButton) buttons_[previous].set(touchButtonHeld(previous));
    }
  }
  // Recounted rather than set to `down`: with two widgets on one button, lifting the first finger
  // leaves it pressed.
  buttons_[std::string(name)].set(touchButtonHeld(name));
}

void VirtualInputState::releaseAll() {
  sources_.clear();
  // Entries stay in the map, and axes_ is untouched, so axes fade out over the next frames instead
  // of jumping to 0.
  for (auto& [name, b] : buttons_) b.set(false);
}

bool VirtualInputState::touchAxisHeld(std::string_view name, float& sum) const {
  bool held = false;
  sum = 0;
  for (const auto& [id, h] : sources_) {
    if (h.isAxis && h.name == name) {
      held = true;
      sum += h.value;
    }
  }
  // Sources at 0.7 and 0.6 read 1. Sources at 1 and -1 sum to 0 but still report held, so the
  // touch controls keep precedence.
  sum = std::clamp(sum, -1.0f, 1.0f);
  return held;
}

bool VirtualInputState::touchButtonHeld(std::string_view name) const {
  return std::any_of(sources_.begin(), sources_.end(), [&](const auto& s) { return !s.second.isAxis && s.second.name == name; });
}

void VirtualInputState::beginFrame(InputSystem& /*input*/, float dt) {
  for (auto& [name, b] : buttons_) b.latch();
  for (auto& [name, a] : axes_) {
    float target = 0;
    bool held = touchAxisHeld(name, target);
    // The step scales with dt, and a held axis moves at a different rate than one returning to 0.
    a.smoothed = moveTowards(a.smoothed, target, (held ? kTouchResponse : kTouchReturn) * dt);
  }
}

bool VirtualInputState::known(InputSystem& input, std::string_view name) {
  if (builtInName(name) || names_.count(name) || input.hasAxis(name) || input.axisOverride(name)) return true;
  // emplace succeeds only the first time, so each unknown name is logged once.
  if (reportedUnknown_.emplace(name).second)
    Log::error("Virtual input '" + std::string(name) + "' has no touch control and no input setting");
  return false;
}

float VirtualInputState::axis(InputSystem& input, std::string_view name) {
  if (!known(input, name)) return 0;
  // Returns ahead of auto-accelerate, so an override of 0 on "Vertical" really reads 0.
  if (auto o = input.axisOverride(name)) return std::clamp(*o, -1.0f, 1.0f);
  float v = heldAxis(input, name);
  // The player's auto-accelerate (for touch screens): full throttle unless braking.
  if (name == "Vertical" && v >= 0 && PlayerSettings::instance().getBool("autoAccelerate")) return 1;
  return v;
}

float VirtualInputState::heldAxis(InputSystem& input, std::string_view name) const {
  auto it = axes_.find(name);
  float touchTarget = 0;
  if (it != axes_.end() && touchAxisHeld(name, touchTarget)) return it->second.smoothed;
  float fromSettings = std::clamp(input.axisIfKnown(name), -1.0f, 1.0f);
  // A released touch control fades out unless keys or sticks say more.
  float fading = it != axes_.end() ? it->second.smoothed : 0.0f;
  // The larger magnitude wins: a fading 0.4 gives way to a key at -1, but still reads 0.4 while
  // the settings' axis is at 0.
  return std::fabs(fading) > std::fabs(fromSettings) ? fading : fromSettings;
}

// Touch buttons and the settings' button of the same name act as one button.
ButtonRead VirtualInputState::buttonState(InputSystem& input, std::string_view name) {
  ButtonRead r;
  if (!known(input, name)) return r;
  ButtonRead keys = input.buttonState(name);
  auto it = buttons_.find(name);
  EdgeState touch = it != buttons_.end() ? it->second : EdgeState{};
  r.held = keys.held || touch.held;
  r.heldBefore = keys.heldBefore || touch.heldBefore;
  // Pressing a touch button while its key was already held gives no second down edge.
  r.down = (keys.down || touch.down) && !r.heldBefore;
  // Likewise, lifting the finger while the key stays down gives no up edge.
  r.up = (keys.up || touch.up) && !r.held;
  return r;
}

bool VirtualInputState::button(InputSystem& input, std::string_view name) { return buttonState(input, name).held; }
bool VirtualInputState::buttonDown(InputSystem& input, std::string_view name) { return buttonState(input, name).down; }
bool VirtualInputState::buttonUp(InputSystem& input, std::string_view name) { return buttonState(input, name).up; }

}  // namespace platform
