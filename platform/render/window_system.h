#pragma once
// The window and its event pump: SDL events become the input layer's raw feed (keys, mouse, wheel,
// touch; gamepads have a system of their own), closing the window quits, F11 or Alt+Return toggles
// full screen.
// It also keeps the target frame rate when vertical sync is off.
#include <memory>
#include <utility>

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
  // Full screen and window size as the player's settings say; and back into them when the
  // player moves or resizes the window.
  void applyPlayerSettings();
  void keepWindowPlace();

  double frameStart_ = -1;  // s on the engine clock; -1 before the first frame
  unsigned appliedRevision_ = 0;
  std::pair<int, int> chosenSize_;  // the settings' window size last applied or taken from the window
};

}  // namespace platform
