#pragma once
// The size of the screen image the game draws into, in pixels (the window's drawable size, or the
// offscreen image in headless runs). The UI scales its canvas to it.
namespace platform {

class Screen {
 public:
  static int width();
  static int height();
  static float dpiScale();  // drawable pixels per window point (high-DPI displays > 1)
  static bool fullScreen();
  static void setFullScreen(bool fullScreen);
  // Internal: set by the window and the renderer.
  static void setSize(int width, int height, float dpiScale = 1.0f);
  static void setFullScreenHandler(void (*handler)(bool));
};

}  // namespace platform
