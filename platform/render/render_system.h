#pragma once
// The renderer as an engine system: draws the cameras after the late frame step and shows the frame
// with the GUI overlay after the GUI passes. Without GL it is the null renderer, which keeps the
// same bookkeeping (render size, quality) and draws nothing.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/gl_renderer.h"

namespace platform {

class GlContext;

class RenderSystem : public EngineSystem {
 public:
  // The null renderer with a fixed screen size.
  RenderSystem(Engine& engine, int width, int height);
  // GL on an existing context (a window), or on a new offscreen one of the given size. On failure
  // the error is logged and the system is the null renderer.
  RenderSystem(Engine& engine, std::shared_ptr<GlContext> context, int width, int height);
  static std::unique_ptr<RenderSystem> offscreen(Engine& engine, int width, int height);
  ~RenderSystem() override;

  bool hasGpu() const { return gl_ != nullptr; }
  // Frames before this one are not drawn (a headless run that only wants its last picture).
  void setFirstDrawnFrame(long frame) { firstDrawnFrame_ = frame; }
  const FrameStats& lastFrame() const { return stats_; }
  // PNG of the last presented frame; false (and an error in the log) when there is none.
  bool captureScreenshot(const std::string& path, bool createNew = false);
  bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);

  void render() override;
  void present() override;

 private:
  void screenSize(int& w, int& h) const;
  Engine& engine_;
  std::unique_ptr<GlRenderer> gl_;
  int width_, height_;
  bool presented_ = false;
  long firstDrawnFrame_ = 0;
  bool drawing() const { return gl_ && engine_.frameCount() >= firstDrawnFrame_; }
  FrameStats stats_;
};

}  // namespace platform
