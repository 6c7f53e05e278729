/*
 * Gives a Controls screen static calls over the action table, the player's settings and the active
 * input system. Text and conflict queries look the action up by id and work from its current
 * binding. The bind calls read the saved choice, change one half and store it again. The press
 * queries report nothing when no input system is active.
 */
#include "platform/input/controls.h"

#include "platform/data/player_settings.h"
#include "platform/input/input_system.h"

namespace platform {

std::string Controls::keyText(const std::string& action) {
  const ActionInfo* a = findAction(action);
  if (!a) return "-";
  CurrentBinding b = currentBinding(*a, PlayerSettings::instance());
  std::string out;
  for (KeyCode k : b.keys) out += (out.empty() ? "" : " / ") + keyLabel(k);
  return out.empty() ? "-" : out;
}

std::string Controls::padText(const std::string& action) {
  const ActionInfo* a = findAction(action);
  if (!a) return "-";
  CurrentBinding b = currentBinding(*a, PlayerSettings::instance());
  if (b.padChosen || a->fixedPad.size() < 2) return padControlLabel(b.pad);
  // Until rebound, every pad button the game's component reads.
  std::string out;
  // reset, when not rebound, reads "Back / RS click / D-pad right". The subtraction relies on the
  // JoystickButton codes being consecutive.
  for (KeyCode k : a->fixedPad)
    out += (out.empty() ? "" : " / ") +
           padControlLabel({PadControl::Kind::Button, static_cast<int>(k) - static_cast<int>(KeyCode::JoystickButton0), 1});
  return out;
}

std::vector<std::string> Controls::conflicts(const std::string& action) {
  const ActionInfo* a = findAction(action);
  return a ? bindingConflicts(*a, PlayerSettings::instance()) : std::vector<std::string>{};
}

bool Controls::bindKey(const std::string& action, KeyCode key) {
  if (!findAction(action)) return false;
  PlayerSettings& s = PlayerSettings::instance();
  // Starts from the saved binding so that a new key keeps the pad choice.
  PlayerSettings::Binding b = s.binding(action).value_or(PlayerSettings::Binding{});
  // An unbound key is saved as "none", because empty text would mean no choice and bring the
  // defaults back.
  b.key = key == KeyCode::None ? "none" : keyName(key);
  s.setBinding(action, b);
  return true;
}

bool Controls::bindPad(const std::string& action, const PadControl& pad) {
  const ActionInfo* a = findAction(action);
  // An axis for a button action is refused here because currentBinding() would ignore it.
  if (!a || (pad.kind == PadControl::Kind::Axis && a->side == 0)) return false;
  PlayerSettings& s = PlayerSettings::instance();
  PlayerSettings::Binding b = s.binding(action).value_or(PlayerSettings::Binding{});
  b.pad = padControlText(pad);
  s.setBinding(action, b);
  return true;
}

void Controls::resetToDefaults() { PlayerSettings::instance().clearBindings(); }

std::optional<KeyCode> Controls::keyPressed() {
  InputSystem* input = InputSystem::active();
  return input ? input->keyPressedThisFrame(false) : std::nullopt;
}

std::optional<PadControl> Controls::padPressed() {
  InputSystem* input = InputSystem::active();
  return input ? input->padPressedThisFrame() : std::nullopt;
}

bool Controls::anythingHeld() {
  InputSystem* input = InputSystem::active();
  return input && (input->anyKey() || input->padAxisPushed());
}

}  // namespace platform
