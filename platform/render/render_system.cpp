/*
 * Runs one frame in two steps: render() publishes the screen size and draws the cameras, then
 * present() adds the submitted overlay lists and shows the result. Whether gl_ is set decides
 * between real drawing and the null renderer, which only fills in the frame statistics.
 * Screenshots read back the presented image, encode it as PNG in memory and then write the file.
 */
#include "platform/render/render_system.h"

#include <stb_image_write.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/app/services.h"
#include "platform/core/log.h"
#include "platform/data/player_settings.h"
#include "platform/render/gl_context.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_scale.h"
#include "platform/render/screen.h"
#include "platform/render/texture_names.h"

namespace platform {

// The size is published at once, so code that asks Screen before the first frame already gets it.
RenderSystem::RenderSystem(Engine& engine, int width, int height)
    : engine_(engine), width_(std::clamp(width, 1, 8192)), height_(std::clamp(height, 1, 8192)) {
  Screen::setSize(width_, height_);
}

// Delegates to the null renderer's constructor first, so each early return leaves a working system
// that draws nothing. gl_ is set only after init() has succeeded.
RenderSystem::RenderSystem(Engine& engine, std::shared_ptr<GlContext> context, int width, int height)
    : RenderSystem(engine, width, height) {
  if (!context) return;
  auto gl = std::make_unique<GlRenderer>(std::move(context));
  std::string error;
  if (!gl->init(error)) {
    Log::error("Rendering is off: " + error);
    return;
  }
  gl_ = std::move(gl);
  // The callback holds a bare this, so the destructor has to remove it; both depend on gl_ being
  // set.
  App::setScreenCapture([this](const std::string& path, bool createNew) { return captureScreenshot(path, createNew); });
}

std::unique_ptr<RenderSystem> RenderSystem::offscreen(Engine& engine, int width, int height) {
  prepareProceduralTextures(kProceduralTextureSize);
  std::string error;
  auto context = GlContext::createOffscreen(error);
  // Goes on with a null context, which the constructor turns into the null renderer.
  if (!context) Log::error("Rendering is off: " + error);
  return std::make_unique<RenderSystem>(engine, std::move(context), width, height);
}

RenderSystem::~RenderSystem() {
  if (gl_) App::setScreenCapture(nullptr);
}

void RenderSystem::screenSize(int& w, int& h) const {
  if (gl_ && gl_->context().windowed()) {
    gl_->context().drawableSize(w, h);
  } else {
    w = width_;
    h = height_;
  }
}

void RenderSystem::render() {
  int w, h;
  screenSize(w, h);
  Screen::setSize(w, h, gl_ && gl_->context().windowed() ? gl_->context().dpiScale() : 1.0f);
  if (drawing()) {
    gl_->renderCameras(engine_, w, h);
    stats_ = gl_->stats();
    return;
  }
  // The null renderer keeps the numbers a real frame would have.
  const QualityLevel& q = QualitySettings::current();
  stats_ = FrameStats{};
  stats_.screenWidth = w;
  stats_.screenHeight = h;
  // At 1280x720 with a combined scale of 0.75 this gives 960x540. The max keeps a tiny screen from
  // rounding to zero.
  stats_.renderWidth = std::max(1, static_cast<int>(std::lround(w * renderScaleOf(q))));
  stats_.renderHeight = std::max(1, static_cast<int>(std::lround(h * renderScaleOf(q))));
}

void RenderSystem::present() {
  auto& lists = submittedDrawLists();
  if (drawing()) {
    // The player's vsync setting decides over the quality level's.
    if (gl_->context().windowed()) gl_->context().setVsync(PlayerSettings::instance().getBool("vsync") ? 1 : 0);
    gl_->present(lists);
    // The overlay is drawn after render() copied the statistics, so its count is fetched
    // separately.
    stats_.overlayDrawCalls = gl_->stats().overlayDrawCalls;
    presented_ = true;
  }
  // Cleared even when nothing was drawn, so the lists of a skipped frame do not carry over into
  // the next.
  clearSubmittedDrawLists();
}

bool RenderSystem::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  return gl_ && presented_ && gl_->readPixels(rgba, width, height);
}

namespace {

// Appends, because the PNG writer may deliver its output in several pieces.
void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// A new file is created exclusively (O_EXCL also refuses a link, dangling or not), so a screenshot
// never lands where a link points.
bool writeFile(const std::string& path, const std::string& bytes, bool createNew, std::string& problem) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A call interrupted by a signal is retried. A write may also take fewer bytes than offered,
    // so the loop continues from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // Closing can report a delayed write error, so a failure here counts as a failed write.
  if (::close(fd) != 0) {
    problem = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

bool RenderSystem::captureScreenshot(const std::string& path, bool createNew) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!readPixels(rgba, w, h)) {
    Log::error("Cannot capture '" + path + "': no frame has been rendered yet");
    return false;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // Drops the alpha byte: for pixel 2, bytes 8 to 10 go to 6 to 8.
  for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) std::copy_n(&rgba[i * 4], 3, &rgb[i * 3]);
  std::string png, problem;
  // Encoding comes first, so if it fails the target file is not touched; problem then stays empty
  // and the message gives no reason.
  if (!stbi_write_png_to_func(appendBytes, &png, w, h, 3, rgb.data(), w * 3) || !writeFile(path, png, createNew, problem)) {
    Log::error("Could not write the screenshot '" + path + "'" + (problem.empty() ? "" : ": " + problem));
    return false;
  }
  return true;
}

}  // namespace platform
