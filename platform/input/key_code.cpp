/*
 * Translates between key codes and their lower-case names in both directions. A table indexed by
 * the code's integer value is built on first use, and the reverse map is derived from that table,
 * so the two directions can't disagree. The arithmetic leans on the enum's layout: letters,
 * digits, function keys, pad buttons and mouse buttons must each stay consecutive and in order. A
 * new key also needs a name in buildNames(), or its slot stays an empty string.
 */
#include "platform/input/key_code.h"

#include <array>
#include <cctype>
#include <unordered_map>

namespace platform {

namespace {

using NameTable = std::array<std::string, kKeyCodeCount>;

// Keys in a row named with a number: "f1".."f12", "mouse 0"... Each name is built fresh and
// appended to (GCC 12 misreads the inlined insert of prefix + number as overlapping at -O3).
void nameNumberedRun(NameTable& names, KeyCode first, int count, const char* prefix, int firstNumber) {
  for (int i = 0; i < count; ++i) {
    std::string name(prefix);
    name += std::to_string(firstNumber + i);
    // With first = F1 and firstNumber = 1, i = 2 writes "f3" into the slot of F3.
    names[static_cast<int>(first) + i] = std::move(name);
  }
}

NameTable buildNames() {
  NameTable names;
  names[0] = "none";
  for (int i = 0; i < 26; ++i) names[static_cast<int>(KeyCode::A) + i] = std::string(1, static_cast<char>('a' + i));
  for (int i = 0; i < 10; ++i) names[static_cast<int>(KeyCode::Alpha0) + i] = std::string(1, static_cast<char>('0' + i));
  const std::pair<KeyCode, const char*> named[] = {
      {KeyCode::UpArrow, "up"},
      {KeyCode::DownArrow, "down"},
      {KeyCode::LeftArrow, "left"},
      {KeyCode::RightArrow, "right"},
      {KeyCode::Space, "space"},
      {KeyCode::Return, "return"},
      {KeyCode::Escape, "escape"},
      {KeyCode::Tab, "tab"},
      {KeyCode::Backspace, "backspace"},
      {KeyCode::Delete, "delete"},
      {KeyCode::Insert, "insert"},
      {KeyCode::Home, "home"},
      {KeyCode::End, "end"},
      {KeyCode::PageUp, "page up"},
      {KeyCode::PageDown, "page down"},
      {KeyCode::LeftShift, "left shift"},
      {KeyCode::RightShift, "right shift"},
      {KeyCode::LeftAlt, "left alt"},
      {KeyCode::RightAlt, "right alt"},
      {KeyCode::LeftControl, "left ctrl"},
      {KeyCode::RightControl, "right ctrl"},
      {KeyCode::Menu, "menu"},
  };
  // These keys have no pattern to compute, so each is placed by its own code and the list's order
  // doesn't matter.
  for (auto& [key, name] : named) names[static_cast<int>(key)] = name;
  nameNumberedRun(names, KeyCode::F1, 12, "f", 1);
  nameNumberedRun(names, KeyCode::JoystickButton0, kGamepadButtonCount, "joystick button ", 0);
  nameNumberedRun(names, KeyCode::Mouse0, kMouseButtonCount, "mouse ", 0);
  return names;
}

const NameTable& names() {
  // Built once, on the first call, so lookups made during static initialization also find a
  // complete table.
  static const NameTable table = buildNames();
  return table;
}

const std::unordered_map<std::string, KeyCode>& byName() {
  static const auto map = [] {
    std::unordered_map<std::string, KeyCode> m;
    // Starts at 1 to leave out None: looking up "none" gives nothing rather than a key.
    for (int i = 1; i < kKeyCodeCount; ++i) m.emplace(names()[i], static_cast<KeyCode>(i));
    return m;
  }();
  return map;
}

}  // namespace

KeyCode gamepadButtonKey(int button) {
  // Without the upper bound, button 20 would land on Mouse0, which directly follows
  // JoystickButton19.
  if (button < 0 || button >= kGamepadButtonCount) return KeyCode::None;
  return static_cast<KeyCode>(static_cast<int>(KeyCode::JoystickButton0) + button);
}

KeyCode mouseButtonKey(int button) {
  if (button < 0 || button >= kMouseButtonCount) return KeyCode::None;
  return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}

std::string keyName(KeyCode key) {
  int i = static_cast<int>(key);
  if (i < 0 || i >= kKeyCodeCount) return "none";
  return names()[i];
}

std::optional<KeyCode> keyFromName(std::string_view name) {
  std::string lower(name);
  // The cast to unsigned char matters because tolower is undefined for negative values, which
  // non-ASCII bytes can be where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto it = byName().find(lower);
  if (it == byName().end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
