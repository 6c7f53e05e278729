#pragma once
// The window and its event pump: SDL events become the input layer's raw feed (keys, mouse, wheel,
// game controllers, touch), closing the window quits, F11 or Alt+Return toggles full screen.
// It also keeps the target frame rate when vertical sync is off.
#include <map>
#include <memory>

#include "platform/core/engine.h"

namespace platform {

class GlContext;

class WindowSystem : public EngineSystem {
 public:
  WindowSystem(Engine& engine, std::shared_ptr<GlContext> context);
  ~WindowSystem() override;

  void beginFrame() override;
  void endFrame() override;
  // Reads every waiting SDL event.
  void pump();

 private:
  Engine& engine_;
  std::shared_ptr<GlContext> context_;
  std::map<int, void*> controllers_;  // SDL instance id -> SDL_GameController
  double frameStart_ = -1;
};

}  // namespace platform
