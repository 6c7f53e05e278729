#pragma once
// What a Controls screen asks of the engine: the game's actions, the keys and pad controls they
// are bound to, rebinding them from the player's next press, and going back to the defaults.
// Choices are kept in the player's settings file and take effect from the next frame.
#include <optional>
#include <string>
#include <vector>

#include "platform/input/bindings.h"

namespace platform {

class Controls {
 public:
  static const std::vector<ActionInfo>& actions() { return gameActions(); }
  // "Up / W", "I", "-" (unbound), and "Right trigger", "A", "-".
  static std::string keyText(const std::string& action);
  static std::string padText(const std::string& action);
  // The other actions sharing a key or pad control with this one where both are used.
  static std::vector<std::string> conflicts(const std::string& action);
  // Binds the action's keyboard key (KeyCode::None unbinds it) or its pad control; false for an
  // unknown action or an axis offered to a button action.
  static bool bindKey(const std::string& action, KeyCode key);
  static bool bindPad(const std::string& action, const PadControl& pad);
  static void resetToDefaults();

  // The keyboard key, and the pad button or pushed axis, that went down this frame.
  static std::optional<KeyCode> keyPressed();
  static std::optional<PadControl> padPressed();
  // Whether any key or pad button is held, or a stick or trigger pushed.
  static bool anythingHeld();
};

}  // namespace platform
