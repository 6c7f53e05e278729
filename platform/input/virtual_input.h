#pragma once
// The virtual-input layer: named axes ("Horizontal", "Vertical", ...) and buttons ("reset", ...)
// fed by the input settings' axes and buttons of the same name and by on-screen touch controls.
// Axis values are smoothed and lie in -1..1. While a touch control holds a name, its value takes
// precedence over keys and sticks; a runner axis override beats both.
//
// Touch controls identify themselves with a source id (any stable number, e.g. the widget's
// address) so several widgets can feed one name; the values of the held sources add up.
#include <cstdint>
#include <string_view>

namespace platform {

class VirtualInput {
 public:
  using SourceId = std::uintptr_t;

  static float getAxis(std::string_view name);
  static bool getButton(std::string_view name);
  static bool getButtonDown(std::string_view name);
  static bool getButtonUp(std::string_view name);

  // A touch axis widget holds `name` at `value` (clamped to -1..1) until released.
  static void setTouchAxis(SourceId source, std::string_view name, float value);
  // Releases whatever axis or button the source holds.
  static void releaseTouchAxis(SourceId source);
  // A touch button widget presses or releases `name`. Registering a widget with `down` false makes
  // its name known, so reading it before the first press logs nothing.
  static void setTouchButton(SourceId source, std::string_view name, bool down);
};

}  // namespace platform
