/*
 * Gathers the mouse, touches, axes and keys of one frame into a UiInput, and passes touch control
 * presses on to the virtual-input layer. The reader clears its target first, so nothing carries
 * over from the frame before.
 */
#include "platform/ui/ui_input.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/core/engine.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_input.h"

namespace platform {

void readUiInput(Engine& engine, UiInput& in) {
  in.pointers.clear();
  in.navigation = {};
  in.submit = in.cancel = false;
  InputSystem* input = engine.system<InputSystem>();
  if (!input) return;
  UiPointer mouse;
  mouse.id = -1;
  mouse.position = input->mousePosition();
  mouse.held = input->key(KeyCode::Mouse0);
  mouse.down = input->keyDown(KeyCode::Mouse0);
  mouse.up = input->keyUp(KeyCode::Mouse0);
  // The mouse is listed even when idle, so its id -1 is present in every frame that has an input
  // system.
  in.pointers.push_back(mouse);
  for (const Touch& t : input->touches()) {
    UiPointer p;
    p.id = t.fingerId;
    p.position = t.position;
    p.down = t.phase == TouchPhase::Began;
    // A cancelled touch counts as released, so whatever it held is let go.
    p.up = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    p.held = !p.up;
    in.pointers.push_back(p);
  }
  // Raw values, so a press navigates at once; settings without these names simply do not navigate.
  auto raw = [&](const char* name) { return input->hasAxis(name) ? std::clamp(input->axisRaw(name), -1.0f, 1.0f) : 0.0f; };
  in.navigation = {raw("Horizontal"), raw("Vertical")};
  // Arrow keys override the axis values at full strength. With both arrows of a pair held, the
  // later line wins: right over left, down over up.
  if (input->key(KeyCode::LeftArrow)) in.navigation.x = -1;
  if (input->key(KeyCode::RightArrow)) in.navigation.x = 1;
  if (input->key(KeyCode::UpArrow)) in.navigation.y = 1;
  if (input->key(KeyCode::DownArrow)) in.navigation.y = -1;
  // A key tapped and released between two frames is not held in either; its press still counts.
  auto tap = [&](std::string_view name, KeyCode minus, KeyCode plus) {
    // The arrows count even if the settings define no axis of this name; the loop adds the keys of
    // each matching key axis.
    bool neg = input->keyDown(minus), pos = input->keyDown(plus);
    for (const AxisSetting& a : input->settings().axes) {
      if (a.kind != AxisKind::Keys || a.name != name) continue;
      for (KeyCode k : a.negative) neg = neg || input->keyDown(k);
      for (KeyCode k : a.positive) pos = pos || input->keyDown(k);
    }
    // Equal flags mean neither direction or both went down, and either way there is no tap.
    return pos == neg ? 0.0f : pos ? 1.0f : -1.0f;
  };
  in.navigationTap = {tap("Horizontal", KeyCode::LeftArrow, KeyCode::RightArrow),
                      tap("Vertical", KeyCode::DownArrow, KeyCode::UpArrow)};
  in.submit = input->buttonDownIfKnown("Submit");
  in.cancel = input->buttonDownIfKnown("Cancel");
}

void setVirtualTouchAxis(const void* source, const std::string& axis, float value, bool held) {
  // The control's address serves as its id, so two controls on the same axis stay separate and a
  // release needs only the id.
  auto id = reinterpret_cast<std::uintptr_t>(source);
  if (held)
    VirtualInput::setTouchAxis(id, axis, value);
  else
    VirtualInput::releaseTouchAxis(id);
}

void setVirtualTouchButton(const void* source, const std::string& button, bool down) {
  VirtualInput::setTouchButton(reinterpret_cast<std::uintptr_t>(source), button, down);
}

}  // namespace platform
