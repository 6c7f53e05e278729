#pragma once
// Internal: an SDL window with a GLES 3.0 context, or an offscreen context (SDL's "offscreen" video
// driver, which gives a real context on Mesa with no display). Shared by the window pump and the
// renderer; the last owner to let go closes it.
#include <memory>
#include <string>

struct SDL_Window;

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {

// Memory the GL driver allocates inside our calls (shader JIT, driver caches it keeps until the
// process ends) is not ours to free; sanitizer builds leave it out of the leak report.
struct DriverAllocations {
#if defined(__SANITIZE_ADDRESS__)
  DriverAllocations() { __lsan_disable(); }
  ~DriverAllocations() { __lsan_enable(); }
#else
  DriverAllocations() {}
  ~DriverAllocations() {}
#endif
  DriverAllocations(const DriverAllocations&) = delete;
  DriverAllocations& operator=(const DriverAllocations&) = delete;
};

class GlContext {
 public:
  static std::shared_ptr<GlContext> createWindow(const std::string& title, int width, int height, bool vsync, std::string& error);
  static std::shared_ptr<GlContext> createOffscreen(std::string& error);
  // The live context, if any (weakly held).
  static std::shared_ptr<GlContext> current();
  ~GlContext();

  bool windowed() const { return windowed_; }
  SDL_Window* window() const { return window_; }
  // Drawable size in pixels (larger than the window size on high-DPI displays).
  void drawableSize(int& width, int& height) const;
  float dpiScale() const;
  void makeCurrent();
  void swap();
  void setVsync(int interval);
  void setFullScreen(bool fullScreen);
  bool fullScreen() const;
  // Resources made once for the context's whole life (the renderer's shaders and textures);
  // released, with the context current, just before it closes.
  std::shared_ptr<void>& sharedResources() { return shared_; }

 private:
  GlContext() = default;
  static bool initVideo(bool offscreen, std::string& error);
  bool createContext(std::string& error);
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool windowed_ = false;
  int vsync_ = -2;
  std::shared_ptr<void> shared_;
};

}  // namespace platform
