/*
 * Polls SDL's game controllers and copies the state of the first pad in pads_ into the active
 * InputSystem. poll does the work, once from the constructor and then from each beginFrame: it
 * drops detached pads, opens new ones, and then either feeds the front pad or releases what was
 * fed before. The order of pads_ decides who drives, so pads are appended at the back and erased
 * in place. ready_ stays false when SDL's controller subsystem did not start, and pads_ then stays
 * empty, which turns polling and rumble into no-ops.
 */
#include "platform/input/gamepad_system.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <filesystem>

#include "platform/app/engine_setup.h"
#include "platform/core/log.h"
#include "platform/data/player_settings.h"
#include "platform/input/input_system.h"

namespace platform {

namespace {

// Game-controller buttons in the "joystick button N" order the game reads (A, B, X, Y,
// shoulders, back, start, stick presses, guide, d-pad).
constexpr SDL_GameControllerButton kButtons[] = {SDL_CONTROLLER_BUTTON_A,
                                                 SDL_CONTROLLER_BUTTON_B,
                                                 SDL_CONTROLLER_BUTTON_X,
                                                 SDL_CONTROLLER_BUTTON_Y,
                                                 SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
                                                 SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
                                                 SDL_CONTROLLER_BUTTON_BACK,
                                                 SDL_CONTROLLER_BUTTON_START,
                                                 SDL_CONTROLLER_BUTTON_LEFTSTICK,
                                                 SDL_CONTROLLER_BUTTON_RIGHTSTICK,
                                                 SDL_CONTROLLER_BUTTON_GUIDE,
                                                 SDL_CONTROLLER_BUTTON_DPAD_UP,
                                                 SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                 SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                 SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
constexpr int kButtonCount = sizeof(kButtons) / sizeof(kButtons[0]);
constexpr int kAxisCount = 6;  // left x, left y, right x, right y, left trigger, right trigger

SDL_GameController* sdl(void* c) { return static_cast<SDL_GameController*>(c); }

// Windowed runs only: headless runs (tests, demos) stay free of whatever is plugged in.
const bool registered = registerSystemFactory(SystemOrder::Input, [](Engine& engine, const RunOptions& options) {
  if (!options.headless) engine.addSystem(std::make_unique<GamepadSystem>(GamepadSystem::defaultMappingsFile()));
});

}  // namespace

// Puts the mappings file beside the player's settings file: settings at "/a/b/settings.json" give
// "/a/b/gamecontrollerdb.txt". The default path steps in while the settings object has no path of
// its own.
std::string GamepadSystem::defaultMappingsFile() {
  std::filesystem::path settings =
      PlayerSettings::instance().path().empty() ? PlayerSettings::defaultPath() : PlayerSettings::instance().path();
  return (settings.parent_path() / "gamecontrollerdb.txt").string();
}

GamepadSystem::GamepadSystem(const std::string& mappingsFile) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::warning(std::string("Gamepads are off: ") + SDL_GetError());
    return;
  }
  ready_ = true;
  std::error_code ec;
  if (!mappingsFile.empty() && std::filesystem::is_regular_file(mappingsFile, ec)) {
    // Mappings have to be added before the first poll, because SDL_IsGameController accepts only
    // devices that have one. The call returns the number added, or -1 on failure.
    int added = SDL_GameControllerAddMappingsFromFile(mappingsFile.c_str());
    if (added < 0)
      Log::error("Gamepad mappings '" + mappingsFile + "' could not be read: " + SDL_GetError());
    else
      Log::info("Gamepad mappings: " + std::to_string(added) + " read from '" + mappingsFile + "'");
  }
  Gamepad::setBackend(this);
  poll();
}

// Controllers are closed before the subsystem that owns them is shut down.
GamepadSystem::~GamepadSystem() {
  Gamepad::setBackend(nullptr);
  if (!ready_) return;
  for (Pad& p : pads_) SDL_GameControllerClose(sdl(p.controller));
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GamepadSystem::beginFrame() { poll(); }

int GamepadSystem::drivingPad() const { return pads_.empty() ? -1 : pads_.front().instance; }

void GamepadSystem::poll() {
  if (!ready_) return;
  // SDL normally refreshes controllers while pumping events; updating here makes the attachment
  // checks and reads below current without that.
  SDL_GameControllerUpdate();
  // Pulled out: let go, so a later pad takes over.
  for (auto it = pads_.begin(); it != pads_.end();) {
    if (SDL_GameControllerGetAttached(sdl(it->controller))) {
      ++it;
      continue;
    }
    Log::info(std::string("Gamepad unplugged: ") + SDL_GameControllerName(sdl(it->controller)));
    SDL_GameControllerClose(sdl(it->controller));
    // Erasing keeps the order of the rest: with pads A and B, pulling A makes B the front pad, and
    // it is fed in this same poll.
    it = pads_.erase(it);
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Device index i shifts as devices come and go, while the instance id stays with a device
    // until it is unplugged, so ids tell which pads are already open.
    int id = SDL_JoystickGetDeviceInstanceID(i);
    if (std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == id; })) continue;
    // A pad that fails to open is not stored, so the next poll tries it again.
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
      pads_.push_back({id, c});
      const char* name = SDL_GameControllerName(c);
      Log::info(std::string("Gamepad plugged in: ") + (name ? name : "unnamed") + (pads_.size() == 1 ? " (drives)" : ""));
    }
  }
  if (pads_.empty()) {
    releaseFed();
    return;
  }
  feed(pads_.front());
}

void GamepadSystem::feed(const Pad& pad) {
  InputSystem* input = InputSystem::active();
  if (!input) return;
  fedFrom_ = pad.instance;
  SDL_GameController* c = sdl(pad.controller);
  for (int b = 0; b < kButtonCount; ++b) input->setGamepadButton(b, SDL_GameControllerGetButton(c, kButtons[b]) != 0);
  for (int a = 0; a < kAxisCount; ++a) {
    // SDL axes run from -32768 to 32767, so the lowest value divides to slightly below -1 and
    // needs the clamp.
    float v = std::clamp(SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a)) / 32767.0f, -1.0f, 1.0f);
    // Sticks read up as positive; triggers 0..1.
    if (a == SDL_CONTROLLER_AXIS_LEFTY || a == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
    input->setGamepadAxis(a, v);
  }
}

// Without this a button held while the last pad is pulled out would stay held. fedFrom_ makes it
// happen once per disconnect, so later polls without a pad leave the input state alone.
void GamepadSystem::releaseFed() {
  if (fedFrom_ < 0) return;
  fedFrom_ = -1;
  InputSystem* input = InputSystem::active();
  if (!input) return;
  for (int b = 0; b < kButtonCount; ++b) input->setGamepadButton(b, false);
  for (int a = 0; a < kAxisCount; ++a) input->setGamepadAxis(a, 0);
}

void GamepadSystem::rumble(float strength, float seconds) {
  if (pads_.empty()) return;
  // Both motors get the same level: strength 0.5 becomes 32767 of 65535, and 0.25 seconds becomes
  // 250 milliseconds.
  auto level = static_cast<Uint16>(strength * 0xffff);
  SDL_GameControllerRumble(sdl(pads_.front().controller), level, level, static_cast<Uint32>(seconds * 1000));
}

}  // namespace platform
