#pragma once
// On-screen touch controls on the canvas: they feed the virtual-input layer while a finger (or the
// mouse) that went down on them is held.
#include <string>

#include "platform/data/registry.h"
#include "platform/ui/canvas.h"

namespace platform {

// Shared press tracking of the touch controls.
class TouchControl : public Widget {
 public:
  bool takesPointer() const override { return true; }
  void pointerDown(Vec2) override;
  void pointerUp(Vec2, bool) override;
  bool pressed() const { return pressed_; }
  void onDisable() override;
  void draw(UiPainter& painter, bool selected) const override;

 protected:
  virtual void apply(bool pressed) = 0;

 private:
  bool pressed_ = false;
};

// Holds a virtual axis at `value` while pressed and releases it to 0.
class TouchAxis : public TouchControl {
 public:
  std::string axis = "Horizontal";
  float value = 1;

 protected:
  void apply(bool pressed) override;
};

// Holds a virtual button down while pressed.
class TouchButton : public TouchControl {
 public:
  std::string button = "reset";
  void onEnable() override;

 protected:
  void apply(bool pressed) override;
};

// Calls its press bindings when a finger goes down on it and its release bindings when that finger
// lifts (or the control is hidden under it): for on-screen pedals bound to a vehicle's operations.
class TouchHold : public TouchControl {
 public:
  EventBindings onPress;
  EventBindings onRelease;

 protected:
  void apply(bool pressed) override;
};

// On the object holding a level's touch pads: its children are shown only while the player's
// latest input was a touch, so a desktop played with keys or a mouse shows no pads.
class TouchOnly : public Component {
 public:
  void onStart() override;
  void onFrame() override;
  // Shows or hides the pads as the latest input says; the UI system calls it before it
  // hit-tests the frame's pointers.
  void followInput();

 private:
  bool shown_ = true;
  bool applied_ = false;
};

}  // namespace platform
