/*
 * Opens an SDL window, visible or hidden, with an OpenGL ES 3.0 context and shares it among its
 * users. Both creation functions return the live context if there is one; otherwise they start the
 * video system, set the GL attributes, create the window and then the context, and record the
 * result in g_current. That record is weak, so the context closes with its last holder while the
 * video system stays up. When a step fails, the caller gets null and an error text, and the
 * destructor releases whatever had been made.
 */
#include "platform/render/gl_context.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {
std::weak_ptr<GlContext> g_current;
// Read only while the video system is up, so a value left by a failed start does no harm.
bool g_videoOffscreen = false;
}  // namespace

bool GlContext::initVideo(bool offscreen, std::string& error) {
  // The video system stays up between contexts (the GL driver stays loaded); only a change
  // between a window and offscreen rendering restarts it.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    if (g_videoOffscreen == offscreen) return true;
    // Both callers have already found no live context, so no GlContext in use loses its window
    // here.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  g_videoOffscreen = offscreen;
  // Said explicitly: without a display the default driver search would fail or pick a dummy.
  if (offscreen)
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);  // a window wants the display's own driver
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("Could not start the video system") + (offscreen ? " (offscreen)" : "") + ": " + SDL_GetError();
    return false;
  }
  return true;
}

// Needs window_ to exist. On failure the window is left for the destructor to close.
bool GlContext::createContext(std::string& error) {
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("Could not create an OpenGL ES 3.0 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  return true;
}

namespace {
// SDL applies these to windows and contexts created afterwards, so this must run after initVideo()
// and before SDL_CreateWindow().
void requestGles3() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
}
}  // namespace

std::shared_ptr<GlContext> GlContext::createWindow(const std::string& title, int width, int height, bool vsync,
                                                   std::string& error) {
  DriverAllocations driver;
  // A live context of either kind is returned unchanged; the title, size and vsync arguments then
  // have no effect.
  if (auto live = current()) return live;
  if (!initVideo(false, error)) return nullptr;
  requestGles3();
  std::shared_ptr<GlContext> c(new GlContext());
  c->windowed_ = true;
  c->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!c->window_) {
    error = std::string("Could not open a window: ") + SDL_GetError();
    return nullptr;
  }
  if (!c->createContext(error)) return nullptr;
  c->setVsync(vsync ? 1 : 0);
  // Recorded only after every step has succeeded, so current() cannot hand out a half-built
  // context.
  g_current = c;
  return c;
}

std::shared_ptr<GlContext> GlContext::createOffscreen(std::string& error) {
  DriverAllocations driver;
  if (auto live = current()) return live;
  if (!initVideo(true, error)) return nullptr;
  requestGles3();
  std::shared_ptr<GlContext> c(new GlContext());
  // The window only carries the context; the renderer draws into its own framebuffers.
  c->window_ = SDL_CreateWindow("skidline", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!c->window_) {
    error = std::string("Could not create an offscreen surface: ") + SDL_GetError();
    return nullptr;
  }
  if (!c->createContext(error)) return nullptr;
  g_current = c;
  return c;
}

std::shared_ptr<GlContext> GlContext::current() { return g_current.lock(); }

GlContext::~GlContext() {
  DriverAllocations driver;
  // GL objects are deleted in whichever context is current, so the shared resources go first with
  // this one current, then the context, then its window.
  if (shared_ && context_) {
    makeCurrent();
    shared_.reset();
  }
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

void GlContext::drawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(window_, &width, &height);
  // At least one pixel each way, so callers can divide by the size or use it as a viewport.
  if (width < 1) width = 1;
  if (height < 1) height = 1;
}

// Pixels per window unit, taken from the widths: a 1280-wide window with 2560 pixels gives 2. If
// either width is unknown the result is 1.
float GlContext::dpiScale() const {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  return w > 0 && dw > 0 ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
}

void GlContext::makeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

void GlContext::swap() {
  if (windowed_) SDL_GL_SwapWindow(window_);
}

void GlContext::setVsync(int interval) {
  // vsync_ starts at -2, so a window's first request for 0 or 1 always reaches SDL; repeats are
  // skipped.
  if (interval == vsync_ || !windowed_) return;
  vsync_ = interval;
  // Adaptive sync first when asked for sync; plain sync if the driver refuses.
  if (interval > 0 && SDL_GL_SetSwapInterval(-1) == 0) return;
  SDL_GL_SetSwapInterval(interval > 0 ? 1 : 0);
}

void GlContext::setFullScreen(bool fullScreen) {
  if (windowed_) SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// The desktop flag includes SDL's plain full-screen bit, so the test holds for either kind of full
// screen.
bool GlContext::fullScreen() const { return windowed_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

}  // namespace platform
