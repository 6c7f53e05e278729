/*
 * Keeps the screen size, DPI scale and full-screen flag in one shared state that the static
 * accessors read and the setters replace.
 */
#include "platform/render/screen.h"

#include <algorithm>

namespace platform {

namespace {
struct ScreenState {
  int width = 1280;
  int height = 720;
  float dpi = 1;
  bool fullScreen = false;
  void (*handler)(bool) = nullptr;
};
ScreenState& screen() {
  static ScreenState s;
  return s;
}
}  // namespace

int Screen::width() { return screen().width; }
int Screen::height() { return screen().height; }
float Screen::dpiScale() { return screen().dpi; }
bool Screen::fullScreen() { return screen().fullScreen; }

void Screen::setFullScreen(bool fullScreen) {
  screen().fullScreen = fullScreen;
  // The flag is stored before the call, so a handler that asks fullScreen() sees the new value.
  // Without a handler only the flag changes.
  if (screen().handler) screen().handler(fullScreen);
}

void Screen::setSize(int width, int height, float dpiScale) {
  screen().width = std::max(1, width);
  screen().height = std::max(1, height);
  // Zero, negative and NaN scales all become 1.
  screen().dpi = dpiScale > 0 ? dpiScale : 1.0f;
}

void Screen::setFullScreenHandler(void (*handler)(bool)) { screen().handler = handler; }

}  // namespace platform
