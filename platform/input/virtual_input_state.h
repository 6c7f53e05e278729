#pragma once
// The state behind VirtualInput: what each touch control holds and the smoothed touch values.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/input/edge_state.h"
#include "platform/input/virtual_input.h"

namespace platform {

class InputSystem;
struct ButtonRead;

class VirtualInputState {
 public:
  // Touch axes move toward the held value at this rate and back to 0 after release (per second).
  static constexpr float kTouchResponse = 3.0f;
  static constexpr float kTouchReturn = 3.0f;

  void setTouchAxis(VirtualInput::SourceId source, std::string_view name, float value);
  void releaseSource(VirtualInput::SourceId source);
  void setTouchButton(VirtualInput::SourceId source, std::string_view name, bool down);
  void releaseAll();

  // Latches button edges and advances touch smoothing; reads the settings through `input`.
  void beginFrame(InputSystem& input, float dt);

  float axis(InputSystem& input, std::string_view name);
  // Touch controls, keys and sticks, without the auto-accelerate option.
  float heldAxis(InputSystem& input, std::string_view name) const;
  bool button(InputSystem& input, std::string_view name);
  bool buttonDown(InputSystem& input, std::string_view name);
  bool buttonUp(InputSystem& input, std::string_view name);

 private:
  struct Held {
    std::string name;
    bool isAxis = false;
    float value = 0;  // axes
  };
  struct AxisState {
    float smoothed = 0;
  };
  bool known(InputSystem& input, std::string_view name);
  ButtonRead buttonState(InputSystem& input, std::string_view name);
  bool touchAxisHeld(std::string_view name, float& sum) const;
  bool touchButtonHeld(std::string_view name) const;

  std::map<VirtualInput::SourceId, Held> sources_;
  std::map<std::string, AxisState, std::less<>> axes_;
  std::map<std::string, EdgeState, std::less<>> buttons_;
  std::set<std::string, std::less<>> names_;  // every name a touch control has used
  std::set<std::string, std::less<>> reportedUnknown_;
};

}  // namespace platform
