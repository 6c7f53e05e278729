#include "platform/ui/ui_input.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/engine.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_input.h"

namespace platform {

UiInput readUiInput(Engine& engine) {
  UiInput in;
  InputSystem* input = engine.system<InputSystem>();
  if (!input) return in;
  UiPointer mouse;
  mouse.id = -1;
  mouse.position = input->mousePosition();
  mouse.held = input->key(KeyCode::Mouse0);
  mouse.down = input->keyDown(KeyCode::Mouse0);
  mouse.up = input->keyUp(KeyCode::Mouse0);
  in.pointers.push_back(mouse);
  for (const Touch& t : input->touches()) {
    UiPointer p;
    p.id = t.fingerId;
    p.position = t.position;
    p.down = t.phase == TouchPhase::Began;
    p.up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    p.held = !p.up;
    in.pointers.push_back(p);
  }
  // Quiet reads: settings without these names simply do not navigate.
  in.navigation = {std::clamp(input->axisIfKnown("Horizontal"), -1.0f, 1.0f),
                   std::clamp(input->axisIfKnown("Vertical"), -1.0f, 1.0f)};
  if (input->key(KeyCode::LeftArrow)) in.navigation.x = -1;
  if (input->key(KeyCode::RightArrow)) in.navigation.x = 1;
  if (input->key(KeyCode::UpArrow)) in.navigation.y = 1;
  if (input->key(KeyCode::DownArrow)) in.navigation.y = -1;
  in.submit = input->buttonDownIfKnown("Submit");
  in.cancel = input->buttonDownIfKnown("Cancel");
  return in;
}

void setVirtualTouchAxis(const void* source, const std::string& axis, float value, bool held) {
  auto id = reinterpret_cast<std::uintptr_t>(source);
  if (held) VirtualInput::setTouchAxis(id, axis, value);
  else VirtualInput::releaseTouchAxis(id);
}

void setVirtualTouchButton(const void* source, const std::string& button, bool down) {
  VirtualInput::setTouchButton(reinterpret_cast<std::uintptr_t>(source), button, down);
}

}  // namespace platform
