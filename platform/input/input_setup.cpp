// How input joins an engine: the system with the assets' input settings, and the runner's
// input-script events ("key", "axis", "button", "mouse", "mouseButton", "touch").
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/app/engine_setup.h"
#include "platform/input/input_system.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// Builds the input system, loads the settings file if there is one, and hands ownership to the
// engine. The result of loadSettings needs no check: on failure it logs the reason and installs
// the built-in settings itself.
void addInputSystem(Engine& engine, const RunOptions& options) {
  auto system = std::make_unique<InputSystem>();
  std::filesystem::path file = std::filesystem::path(options.assetsDir) / "input.json";
  std::error_code ec;
  // Without a settings file the built-in axes and buttons serve.
  if (std::filesystem::exists(file, ec)) system->loadSettings(file.string());
  engine.addSystem(std::move(system));
}

// Looks the system up in the engine the event was sent to, not through InputSystem::active. On
// null the error is already filled in, so a handler only has to return false.
InputSystem* inputOf(Engine& engine, std::string& error) {
  InputSystem* input = engine.system<InputSystem>();
  if (!input) error = "input is not running";
  return input;
}

// "down" defaults to true so {"key": "w"} presses w.
bool readDown(const Json& event, bool& down, std::string& error) {
  // Set before any check, so the caller's uninitialised variable holds a value on every path.
  down = true;
  if (!event.contains("down")) return true;
  if (!event["down"].is_boolean()) {
    error = "field 'down' must be true or false";
    return false;
  }
  down = event["down"].get<bool>();
  return true;
}

bool keyEvent(Engine& engine, const Json& event, std::string& error) {
  // Reading a const JSON object with [] requires the field to exist, so each handler relies on
  // being called with an event that contains the field it is registered for.
  const Json& name = event["key"];
  std::optional<KeyCode> key = name.is_string() ? keyFromName(name.get<std::string>()) : std::nullopt;
  if (!key) {
    error = "field 'key': ";
    if (name.is_string())
      error.append("'").append(name.get<std::string>()).append("' is not a key name");
    else
      error += "must be a key name";
    return false;
  }
  bool down;
  if (!readDown(event, down, error)) return false;
  InputSystem* input = inputOf(engine, error);
  // This feeds the raw key, as a device would: the press becomes visible when the next beginFrame
  // latches it, and the player's remapping still applies. The arguments are checked first, so a
  // rejected event changes nothing.
  if (input) input->setKey(*key, down);
  return input != nullptr;
}

// {"axis": NAME, "value": V} holds V; "value": null lets keys and sticks drive the axis again.
bool axisEvent(Engine& engine, const Json& event, std::string& error) {
  const Json& name = event["axis"];
  if (!name.is_string() || name.get<std::string>().empty()) {
    error = "field 'axis' must be an axis name";
    return false;
  }
  // The value has to be written out even to release the axis, so leaving it out by mistake is an
  // error and not a release.
  if (!event.contains("value") || !(event["value"].is_number() || event["value"].is_null())) {
    error = "field 'value' must be a number (or null to release the axis)";
    return false;
  }
  InputSystem* input = inputOf(engine, error);
  if (!input) return false;
  if (event["value"].is_null()) {
    input->clearAxisOverride(name.get<std::string>());
    return true;
  }
  double v = event["value"].get<double>();
  if (!std::isfinite(v)) {
    error = "field 'value' must be a finite number";
    return false;
  }
  // The override bypasses smoothing and is not limited to -1..1: a value of 2.5 reads as 2.5 until
  // it is replaced or cleared.
  input->setAxisOverride(name.get<std::string>(), static_cast<float>(v));
  return true;
}

bool buttonEvent(Engine& engine, const Json& event, std::string& error) {
  const Json& name = event["button"];
  if (!name.is_string() || name.get<std::string>().empty()) {
    error = "field 'button' must be a button name";
    return false;
  }
  bool down;
  if (!readDown(event, down, error)) return false;
  InputSystem* input = inputOf(engine, error);
  // The scripted state is merged with the button's real keys, so "down": false does not hide a key
  // that is still held. The name is not compared with the settings; setting it makes it known to
  // later reads.
  if (input) input->setButtonOverride(name.get<std::string>(), down);
  return input != nullptr;
}

bool mouseEvent(Engine& engine, const Json& event, std::string& error) {
  const Json& p = event["mouse"];
  if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
    error = "field 'mouse' must be [x, y] in pixels from the top left";
    return false;
  }
  InputSystem* input = inputOf(engine, error);
  // The first position only places the pointer. After that, going from [90, 50] to [100, 50]
  // between two frames gives a movement of 10 in x.
  if (input) input->setMousePosition({p[0].get<float>(), p[1].get<float>()});
  return input != nullptr;
}

bool mouseButtonEvent(Engine& engine, const Json& event, std::string& error) {
  const Json& b = event["mouseButton"];
  if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() >= kMouseButtonCount) {
    error = "field 'mouseButton' must be 0, 1 or 2";
    return false;
  }
  bool down;
  if (!readDown(event, down, error)) return false;
  InputSystem* input = inputOf(engine, error);
  // Mouse buttons are stored as key codes, so a scripted button 0 also triggers named buttons
  // bound to Mouse0.
  if (input) input->setMouseButton(b.get<int>(), down);
  return input != nullptr;
}

// {"touch": [x, y], "finger": N, "down": B}: a finger goes down (or, with "down": false, comes up)
// at a point in pixels from the top left; "finger" defaults to 0.
bool touchEvent(Engine& engine, const Json& event, std::string& error) {
  const Json& p = event["touch"];
  if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
    error = "field 'touch' must be [x, y] in pixels from the top left";
    return false;
  }
  int finger = 0;
  if (event.contains("finger")) {
    const Json& f = event["finger"];
    // The limit is tested on the wide integer, so the later conversion to int cannot overflow.
    if (!f.is_number_integer() || f.get<long long>() < 0 || f.get<long long>() > 1000) {
      error = "field 'finger' must be a whole number from 0 to 1000";
      return false;
    }
    finger = f.get<int>();
  }
  bool down;
  if (!readDown(event, down, error)) return false;
  InputSystem* input = inputOf(engine, error);
  if (!input) return false;
  Vec2 at{p[0].get<float>(), p[1].get<float>()};
  // There is no separate move event: "down" for a finger that is already down moves it, so a drag
  // is a series of these events with the same finger, ended by "down": false.
  if (down)
    input->touchBegin(finger, at);
  else
    input->touchEnd(finger, at);
  return true;
}

// The lambda runs while the program's static objects are initialised and is there for its effect:
// it makes the system and the script events known without any explicit call.
const bool registered = [] {
  registerSystemFactory(SystemOrder::Input, addInputSystem);
  registerScriptEvent("key", keyEvent);
  registerScriptEvent("axis", axisEvent);
  registerScriptEvent("button", buttonEvent);
  registerScriptEvent("mouse", mouseEvent);
  registerScriptEvent("mouseButton", mouseButtonEvent);
  registerScriptEvent("touch", touchEvent);
  return true;
}();

}  // namespace

}  // namespace platform
