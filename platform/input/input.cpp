/*
 * Static front door that forwards each query to the active InputSystem and answers released, zero
 * or empty when there is none. Key queries use the bound lookups, so the player's remapping
 * applies to them; names are first turned into key codes, and mouse buttons become key codes too.
 * Axis and button names are passed on unchanged, and InputSystem itself reports the unknown ones.
 */
#include "platform/input/input.h"

#include <set>
#include <string>

#include "platform/core/log.h"
#include "platform/input/input_system.h"

namespace platform {

namespace {

// A key name that does not exist is reported once, then reads as not pressed.
KeyCode keyByName(std::string_view name) {
  if (auto key = keyFromName(name)) return *key;
  static std::set<std::string, std::less<>> reported;
  // emplace reports true only on the first insertion, so a component asking for a misspelled key
  // every frame logs one line. The set is static and outlives any single InputSystem.
  if (reported.emplace(name).second) Log::error("Input key '" + std::string(name) + "' is not a key name");
  return KeyCode::None;
}

InputSystem* sys() { return InputSystem::active(); }

}  // namespace

bool Input::getKey(KeyCode key) { return sys() && sys()->boundKey(key); }
bool Input::getKeyDown(KeyCode key) { return sys() && sys()->boundKeyDown(key); }
bool Input::getKeyUp(KeyCode key) { return sys() && sys()->boundKeyUp(key); }
bool Input::getKey(std::string_view name) { return getKey(keyByName(name)); }
bool Input::getKeyDown(std::string_view name) { return getKeyDown(keyByName(name)); }
bool Input::getKeyUp(std::string_view name) { return getKeyUp(keyByName(name)); }

float Input::getAxis(std::string_view name) { return sys() ? sys()->axis(name) : 0.0f; }
float Input::getAxisRaw(std::string_view name) { return sys() ? sys()->axisRaw(name) : 0.0f; }
bool Input::getButton(std::string_view name) { return sys() && sys()->button(name); }
bool Input::getButtonDown(std::string_view name) { return sys() && sys()->buttonDown(name); }
bool Input::getButtonUp(std::string_view name) { return sys() && sys()->buttonUp(name); }

bool Input::anyKey() { return sys() && sys()->anyKey(); }
bool Input::anyKeyDown() { return sys() && sys()->anyKeyDown(); }

Vec2 Input::mousePosition() { return sys() ? sys()->mousePosition() : Vec2{}; }
// Taking the key path rather than reading the button directly lets a remapped mouse button answer
// here as well.
bool Input::getMouseButton(int button) { return getKey(mouseButtonKey(button)); }
bool Input::getMouseButtonDown(int button) { return getKeyDown(mouseButtonKey(button)); }
bool Input::getMouseButtonUp(int button) { return getKeyUp(mouseButtonKey(button)); }
Vec2 Input::mouseScrollDelta() { return sys() ? sys()->mouseScrollDelta() : Vec2{}; }

bool Input::lastInputWasTouch() { return sys() && sys()->lastInputWasTouch(); }
int Input::touchCount() { return sys() ? static_cast<int>(sys()->touches().size()) : 0; }

Touch Input::touch(int index) {
  // touchCount is read again on each call, so an index kept from an earlier frame is checked
  // against the current list.
  if (!sys() || index < 0 || index >= touchCount()) return Touch{};
  return sys()->touches()[static_cast<size_t>(index)];
}

}  // namespace platform
