#pragma once
// Every key the game can ask about: keyboard keys, the device Menu key, gamepad buttons
// ("joystick button N") and mouse buttons ("mouse N"), each with one lower-case name.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class KeyCode : int {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  UpArrow,
  DownArrow,
  LeftArrow,
  RightArrow,
  Space,
  Return,
  Escape,
  Tab,
  Backspace,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  LeftShift,
  RightShift,
  LeftAlt,
  RightAlt,
  LeftControl,
  RightControl,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Menu,  // the device's menu key (Android); the back key arrives as Escape
  JoystickButton0,
  JoystickButton1,
  JoystickButton2,
  JoystickButton3,
  JoystickButton4,
  JoystickButton5,
  JoystickButton6,
  JoystickButton7,
  JoystickButton8,
  JoystickButton9,
  JoystickButton10,
  JoystickButton11,
  JoystickButton12,
  JoystickButton13,
  JoystickButton14,
  JoystickButton15,
  JoystickButton16,
  JoystickButton17,
  JoystickButton18,
  JoystickButton19,
  Mouse0,
  Mouse1,
  Mouse2,
  Count
};

inline constexpr int kKeyCodeCount = static_cast<int>(KeyCode::Count);
inline constexpr int kGamepadButtonCount = 20;
inline constexpr int kMouseButtonCount = 3;

// "joystick button N" for N in 0..19, otherwise None.
KeyCode gamepadButtonKey(int button);
// "mouse N" for N in 0..2, otherwise None.
KeyCode mouseButtonKey(int button);

// The key's name as the game writes it ("a", "7", "up", "left shift", "joystick button 3"...);
// "none" for None and for out-of-range values.
std::string keyName(KeyCode key);
// The key with that name, compared without regard to letter case; nothing for unknown names.
std::optional<KeyCode> keyFromName(std::string_view name);

}  // namespace platform
