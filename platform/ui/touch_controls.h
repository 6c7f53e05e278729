#pragma once
// On-screen touch controls on the canvas: they feed the virtual-input layer while a finger (or the
// mouse) that went down on them is held.
#include <string>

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

}  // namespace platform
