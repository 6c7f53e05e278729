/*
 * Turns presses on canvas controls into virtual input or event bindings, and shows a level's touch
 * pads only while touch is the latest input. The base control tracks the press and calls apply on
 * each change, and each control kind decides there what a press does.
 */
#include "platform/ui/touch_controls.h"

#include "platform/core/transform.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_input.h"

namespace platform {

void TouchControl::pointerDown(Vec2) {
  // Further presses on a held control are ignored, so apply(true) runs once until the release.
  if (pressed_) return;
  pressed_ = true;
  apply(true);
}

void TouchControl::pointerUp(Vec2, bool) {
  // After onDisable has let go, the finger's later lift ends here and the release is not applied
  // twice.
  if (!pressed_) return;
  pressed_ = false;
  apply(false);
}

void TouchControl::onDisable() {
  // A control hidden under a held finger must not leave its input stuck on.
  if (pressed_) {
    pressed_ = false;
    apply(false);
  }
}

void TouchControl::draw(UiPainter& p, bool) const {
  p.rect(canvasRect(), pressed_ ? Color{1, 1, 1, 0.45f} : Color{1, 1, 1, 0.2f});
}

void TouchAxis::apply(bool pressed) { setVirtualTouchAxis(this, axis, value, pressed); }

void TouchButton::apply(bool pressed) { setVirtualTouchButton(this, button, pressed); }

void TouchButton::onEnable() {
  // Makes the button's name known before the first press, so reading it logs nothing.
  setVirtualTouchButton(this, button, false);
}

void TouchHold::apply(bool pressed) { (pressed ? onPress : onRelease).invoke(); }

void TouchOnly::onStart() { followInput(); }

void TouchOnly::onFrame() { followInput(); }

void TouchOnly::followInput() {
  const bool touch = Input::lastInputWasTouch();
  // applied_ forces the first run through, because shown_ starts true whatever state the children
  // are in. After that the children are touched only when the answer changes.
  if (applied_ && touch == shown_) return;
  applied_ = true;
  shown_ = touch;
  Transform& t = transform();
  for (size_t i = 0; i < t.childCount(); ++i) t.child(i).gameObject().setActive(touch);
}

SKIDLINE_REGISTER(TouchOnly, "TouchOnly") {}

SKIDLINE_REGISTER(TouchHold, "TouchHold") {
  r.field("rect", &TouchHold::rect);
  r.field("onPress", &TouchHold::onPress);
  r.field("onRelease", &TouchHold::onRelease);
}

SKIDLINE_REGISTER(TouchAxis, "TouchAxis") {
  r.field("rect", &TouchAxis::rect);
  r.field("axis", &TouchAxis::axis);
  r.field("value", &TouchAxis::value);
}

SKIDLINE_REGISTER(TouchButton, "TouchButton") {
  r.field("rect", &TouchButton::rect);
  r.field("button", &TouchButton::button);
}

}  // namespace platform
