/*
 * Ties an SDL window to the engine's frames, the active input system and the stored player
 * settings. The start of a frame notes the time, drains the SDL queue and then applies the
 * settings if their revision has moved on; the end of a frame sleeps off the time left. Settings
 * can change the window and the window can change the settings, so the last size and revision
 * dealt with are remembered to keep a change from echoing back.
 */
#include "platform/render/window_system.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/app/services.h"
#include "platform/data/player_settings.h"
#include "platform/input/input_system.h"
#include "platform/render/gl_context.h"
#include "platform/render/screen.h"

namespace platform {

namespace {

KeyCode keyFromSdl(SDL_Keycode k) {
  // The three range checks need KeyCode to number its letters, digits and function keys
  // consecutively, as SDL does: SDLK_c is 2 past SDLK_a and so becomes KeyCode::A + 2.
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;  // Android's back key
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_MENU:
    case SDLK_APPLICATION: return KeyCode::Menu;
    // The pump drops None, so an unlisted key never reaches the input system.
    default: return KeyCode::None;
  }
}

// Stores the choice as well as applying it; with no current context only the setting changes.
void toggleFullScreen(bool on) {
  if (auto c = GlContext::current()) c->setFullScreen(on);
  PlayerSettings::instance().set("fullScreen", on);
}

}  // namespace

WindowSystem::WindowSystem(Engine& engine, std::shared_ptr<GlContext> context) : engine_(engine), context_(std::move(context)) {
  // SDL counts subsystem starts, so this call is paired with the quit in the destructor.
  SDL_InitSubSystem(SDL_INIT_EVENTS);
  Screen::setFullScreenHandler(&toggleFullScreen);
  // The window opens at the size its creator asked for (the player's own size in windowed runs);
  // it goes back where the player left it, and is resized only when the player picks a new size.
  const PlayerSettings::WindowPlace& w = PlayerSettings::instance().window();
  // Must be set before applyPlayerSettings() runs, which would otherwise see a new size and resize
  // the freshly opened window.
  chosenSize_ = {w.width, w.height};
  if (SDL_Window* window = context_ ? context_->window() : nullptr)
    if (w.x && w.y) SDL_SetWindowPosition(window, *w.x, *w.y);
  applyPlayerSettings();
}

void WindowSystem::applyPlayerSettings() {
  const PlayerSettings& s = PlayerSettings::instance();
  // Recorded before the early returns, so a missing context or full screen does not make every
  // frame try again.
  appliedRevision_ = s.revision();
  if (!context_) return;
  if (s.getBool("fullScreen") != context_->fullScreen()) context_->setFullScreen(s.getBool("fullScreen"));
  SDL_Window* window = context_->window();
  // A size picked during full screen is not marked as chosen, so it still counts as new when
  // settings are next applied in a window.
  if (!window || context_->fullScreen()) return;
  std::pair<int, int> chosen{s.window().width, s.window().height};
  if (chosen == chosenSize_) return;
  chosenSize_ = chosen;
  SDL_SetWindowSize(window, chosen.first, chosen.second);
}

void WindowSystem::keepWindowPlace() {
  SDL_Window* window = context_ ? context_->window() : nullptr;
  // Full-screen geometry is not stored, which preserves the place to return to in windowed mode.
  if (!window || context_->fullScreen()) return;
  PlayerSettings::WindowPlace place;
  int x = 0, y = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &place.width, &place.height);
  place.x = x;
  place.y = y;
  PlayerSettings::instance().setWindow(place);
  // Both marks are taken after the store, so the next frame does not treat the player's own drag
  // as a new setting and resize the window again.
  chosenSize_ = {place.width, place.height};
  appliedRevision_ = PlayerSettings::instance().revision();  // the window is already there
}

WindowSystem::~WindowSystem() {
  Screen::setFullScreenHandler(nullptr);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void WindowSystem::beginFrame() {
  // Taken before the pump so that time spent on events counts towards the frame.
  frameStart_ = engine_.clock().now();
  pump();
  // Runs after the pump so that settings changed by this frame's events take effect at once.
  if (PlayerSettings::instance().revision() != appliedRevision_) applyPlayerSettings();
}

void WindowSystem::endFrame() {
  // Keep the target frame rate unless the display's sync paces the frames.
  int fps = engine_.timeSettings().targetFrameRate;
  if (fps <= 0 || PlayerSettings::instance().getBool("vsync") || frameStart_ < 0) return;
  // At 60 frames per second with 10 ms used, about 6.7 ms remain. A late frame gives a negative
  // value and does not sleep.
  double wait = 1.0 / fps - (engine_.clock().now() - frameStart_);
  if (wait > 0) engine_.clock().sleepFor(std::min(wait, 1.0));
}

void WindowSystem::pump() {
  // May be null; quitting and window events are still handled then, and input events are
  // discarded.
  InputSystem* input = InputSystem::active();
  float scale = context_ ? context_->dpiScale() : 1.0f;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: App::quit(); break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) App::quit();
        // The key-up events may go to another window once focus is lost, which would leave keys
        // stuck down.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && input) input->releaseAll();
        if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) keepWindowPlace();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        bool down = e.type == SDL_KEYDOWN;
        // Auto-repeat is excluded, or holding the key would flip the mode back and forth. The key
        // press itself still goes on to the input system below.
        if (down && !e.key.repeat &&
            (e.key.keysym.sym == SDLK_F11 || (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))))
          Screen::setFullScreen(!(context_ && context_->fullScreen()));
        KeyCode k = keyFromSdl(e.key.keysym.sym);
        if (input && k != KeyCode::None && !e.key.repeat) input->setKey(k, down);
        break;
      }
      case SDL_MOUSEMOTION:
        // SDL can synthesise mouse events from touches. They are skipped because the finger events
        // below already report the same contact.
        if (input && e.motion.which != SDL_TOUCH_MOUSEID) input->setMousePosition({e.motion.x * scale, e.motion.y * scale});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (!input || e.button.which == SDL_TOUCH_MOUSEID) break;
        int b = e.button.button == SDL_BUTTON_LEFT     ? 0
                : e.button.button == SDL_BUTTON_RIGHT  ? 1
                : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                       : -1;
        // The position goes first so that the press lands where the event happened, even without a
        // preceding motion event.
        input->setMousePosition({e.button.x * scale, e.button.y * scale});
        if (b >= 0) input->setMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEWHEEL:
        if (input) input->addScroll({e.wheel.preciseX, e.wheel.preciseY});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (!input) break;
        // SDL gives finger positions as fractions of the window, so 0.5 on a 1920 pixel wide
        // screen becomes 960.
        Vec2 p{e.tfinger.x * Screen::width(), e.tfinger.y * Screen::height()};
        // SDL's finger id has 64 bits; keeping the low 31 gives a non-negative int that stays the
        // same from touch down to touch up.
        int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
        if (e.type == SDL_FINGERDOWN)
          input->touchBegin(id, p);
        else if (e.type == SDL_FINGERMOTION)
          input->touchMove(id, p);
        else
          input->touchEnd(id, p);
        break;
      }
      default: break;
    }
  }
}

}  // namespace platform
