#pragma once
// The engine system that owns the input state. The window layer and the headless runner feed raw
// changes at any time between frames; beginFrame() latches them so the whole frame reads one
// consistent state, computes the frame's edges and advances axis smoothing by the frame's
// unscaled time. Components read through Input and VirtualInput, not through this class.
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/bindings.h"
#include "platform/input/edge_state.h"
#include "platform/input/input_settings.h"
#include "platform/input/key_code.h"
#include "platform/input/touch.h"
#include "platform/input/virtual_input_state.h"
#include "platform/math/vector.h"

namespace platform {

// A named button in one frame: held now, held in the previous frame, and its edges.
struct ButtonRead {
  bool held = false, heldBefore = false, down = false, up = false;
};

class InputSystem : public EngineSystem {
 public:
  explicit InputSystem(InputSettings settings = InputSettings::defaults());
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The system components read from: the most recently created one still alive.
  static InputSystem* active();
  static constexpr size_t kMaxTouches = 16;  // fingers beyond this are ignored

  // Replaces the settings from a file. A missing or bad file keeps the built-in defaults and
  // logs one error naming the file (and the entry and field); returns whether the file was used.
  bool loadSettings(const std::string& path);
  // The base settings; the player's key bindings are applied over them (again whenever they change).
  void setSettings(InputSettings settings);
  // What is read: the base settings with the bindings applied.
  const InputSettings& settings() const { return settings_; }

  // Raw feed.
  void setKey(KeyCode key, bool down);
  void setMouseButton(int button, bool down);  // 0..2
  void setMousePosition(Vec2 pixels);          // origin top left, y down
  void addScroll(Vec2 delta);
  void setGamepadButton(int button, bool down);  // 0..19, read as "joystick button N"
  void setGamepadAxis(int axis, float value);    // -1..1, sticks with y up positive
  void touchBegin(int fingerId, Vec2 pixels);
  void touchMove(int fingerId, Vec2 pixels);
  void touchEnd(int fingerId, Vec2 pixels);
  // Held until changed: the named axis (and the virtual axis of that name) reads `value`,
  // whatever keys, sticks and touch controls say.
  void setAxisOverride(const std::string& name, float value);
  void clearAxisOverride(const std::string& name);
  // Presses or releases a named button as if one of its keys were pressed.
  void setButtonOverride(const std::string& name, bool down);
  // Releases every key, button and touch (the window lost focus).
  void releaseAll();

  void beginFrame() override;
  void beginFrame(float unscaledDt);

  // Keys as components ask for them: a fixed key the player rebound reads the chosen key.
  bool boundKey(KeyCode k) const;
  bool boundKeyDown(KeyCode k) const;
  bool boundKeyUp(KeyCode k) const;
  // For rebinding: a keyboard key (or gamepad button) that went down this frame, and a pad
  // button or an axis pushed well past its rest position this frame.
  std::optional<KeyCode> keyPressedThisFrame(bool gamepad = false) const;
  std::optional<PadControl> padPressedThisFrame() const;
  // Whether a stick or trigger is pushed that far now.
  bool padAxisPushed() const;

  // Frame reads of the physical keys (the UI's navigation and what Input forwards to).
  bool key(KeyCode k) const;
  bool keyDown(KeyCode k) const;
  bool keyUp(KeyCode k) const;
  float axis(std::string_view name);
  float axisRaw(std::string_view name);
  bool button(std::string_view name);
  bool buttonDown(std::string_view name);
  bool buttonUp(std::string_view name);
  bool anyKey() const;
  bool anyKeyDown() const;
  Vec2 mousePosition() const { return mouseFrame_; }
  Vec2 mouseScrollDelta() const { return scrollFrame_; }
  const std::vector<Touch>& touches() const { return touchesFrame_; }
  // Whether the player's latest input was a touch (a finger went down) rather than a key, a
  // mouse, a pad button or a stick. Phones start out on touch, everything else on the keys.
  bool lastInputWasTouch() const { return lastWasTouch_; }

  // Quiet reads for the virtual layer: no error for names the settings lack.
  bool hasAxis(std::string_view name) const;
  std::optional<float> axisOverride(std::string_view name) const;
  float axisIfKnown(std::string_view name) const;
  ButtonRead buttonState(std::string_view name) const;
  bool buttonIfKnown(std::string_view name) const;
  bool buttonDownIfKnown(std::string_view name) const;
  bool buttonUpIfKnown(std::string_view name) const;

  VirtualInputState& virtualInput() { return virtual_; }

 private:
  struct Channel {  // running smoothed value of one settings entry
    float value = 0;
  };
  struct Finger {
    Vec2 position;       // px
    Vec2 framePosition;  // px, where the previous frame saw it
    bool began = false, moved = false, ended = false;
    bool reportedEnd = false;
  };

  float entryRaw(const AxisSetting& a) const;
  bool knownAxis(std::string_view name, const char* what);
  void latchTouches();
  void rebuildChannels();
  void applyPlayerBindings();
  template <class Read>
  bool remapped(KeyCode k, Read read) const;

  InputSettings base_;
  InputSettings settings_;
  KeyRemap remap_;
  const void* bindingsFrom_ = nullptr;
  unsigned bindingsRevision_ = 0;
  std::vector<Channel> channels_;  // one per settings entry
  std::array<EdgeState, kKeyCodeCount> keys_{};
  std::map<std::string, EdgeState, std::less<>> buttonOverrides_;
  std::map<std::string, float, std::less<>> axisOverrides_;
  std::array<float, kGamepadAxisCount> gamepadAxes_{};
  std::array<float, kGamepadAxisCount> gamepadAxesFrame_{}, gamepadAxesBefore_{};
  Vec2 mouseRaw_, mouseFrame_, mouseDelta_;
  Vec2 scrollPending_, scrollFrame_;
  bool mouseSeen_ = false;
  std::map<int, Finger> fingers_;
  std::vector<Touch> touchesFrame_;
  std::set<std::string, std::less<>> reportedUnknown_;
  VirtualInputState virtual_;
#if defined(__ANDROID__) || defined(__IPHONEOS__)
  static constexpr bool kStartsOnTouch = true;
#else
  static constexpr bool kStartsOnTouch = false;
#endif
  bool lastWasTouch_ = kStartsOnTouch;
};

}  // namespace platform
