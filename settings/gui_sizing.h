#pragma once
// GUI sizes that follow the screen, converted to whole font sizes the way the engine's
// float-to-integer conversion does: truncation toward zero, and the smallest 32-bit integer for a
// value that is not finite or does not fit (the GUI then falls back to its default size).
namespace settings_gui {

int truncateToInt(double value);
// The skin's button font: 3.5 % of the screen width.
void fitButtonFontToScreen();

}  // namespace settings_gui
