#pragma once
// The game's actions and what the player bound them to. A binding is one keyboard key and one
// gamepad control per action, kept in the player's settings; with none the action's defaults hold.
// Bindings feed the input settings (the named axes and buttons every component reads through the
// virtual-input layer) and remap the fixed keys some components read directly, so a component that
// asks for key P hears whatever key the player chose for "Pause".
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input_settings.h"
#include "platform/input/key_code.h"

namespace platform {

class PlayerSettings;

// A gamepad control: a button ("button 0") or one side of an axis ("axis 5+", "axis 0-").
struct PadControl {
  enum class Kind { None, Button, Axis } kind = Kind::None;
  int index = 0;
  int sign = 1;  // axes: +1 or -1
  bool operator==(const PadControl&) const = default;
};
std::optional<PadControl> parsePadControl(const std::string& text);  // "none" and "" are None
std::string padControlText(const PadControl& pad);
// What players read on the screen: "A", "Right trigger", "Left stick left", "-".
std::string padControlLabel(const PadControl& pad);
// "W", "Up", "Page Up", "-".
std::string keyLabel(KeyCode key);

// Where an action is used; actions of groups that never meet do not conflict.
enum class ActionGroup { Game, Driving, Bike, SimCar };

struct ActionInfo {
  std::string id;     // the settings file's name: "throttle"
  std::string label;  // the Controls screen's: "Throttle"
  ActionGroup group;
  std::string feeds;  // the named axis or button it drives, or empty
  int side = 0;       // +1 or -1 for an axis, 0 for a button
  std::vector<KeyCode> defaultKeys;
  PadControl defaultPad;
  std::vector<KeyCode> fixedKeys;  // keys components read directly, remapped to the chosen key
  std::vector<KeyCode> fixedPad;   // gamepad buttons components read directly, remapped likewise
};

// Every action of the game, in the order the Controls screen lists them.
const std::vector<ActionInfo>& gameActions();
const ActionInfo* findAction(const std::string& id);

// What an action is bound to now: the player's choice or the defaults.
struct CurrentBinding {
  std::vector<KeyCode> keys;  // empty: unbound
  PadControl pad;
  bool keyChosen = false, padChosen = false;
};
CurrentBinding currentBinding(const ActionInfo& action, const PlayerSettings& settings);
// Labels of the other actions that share a key or a pad control with this one where both are used.
std::vector<std::string> bindingConflicts(const ActionInfo& action, const PlayerSettings& settings);

// Fixed key -> the physical keys that now stand for it.
struct KeyRemap {
  std::vector<std::pair<KeyCode, std::vector<KeyCode>>> entries;
  const std::vector<KeyCode>* find(KeyCode k) const;
};
// The base settings (the assets' input.json) with the bindings applied.
InputSettings applyBindings(const InputSettings& base, const PlayerSettings& settings, KeyRemap& remap);

}  // namespace platform
