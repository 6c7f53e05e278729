#pragma once
// An engine set up as the headless runner sets one up: every system, the assets folder (found
// from any working directory), 0.02 s physics steps and frames of 1/60 s on a simulated clock.
#include <memory>
#include <string>

#include "platform/core/engine.h"

namespace bench {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kFixedStep = 0.02f;

// The game's assets folder: $SKIDLINE_ASSETS, else the one in the source tree.
std::string assetsDir();
std::string readFile(const std::string& path);

class GameRun {
 public:
  // With `render`, frames are drawn on an offscreen GL context at 1280x720.
  explicit GameRun(bool render = false);
  ~GameRun();
  // Loads a scene by build-list name or by a path to a scene file; false with an error.
  bool load(const std::string& scene, std::string& error);
  void frame();
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  platform::Engine& engine() { return *engine_; }

 private:
  platform::SimulatedClock* clock_ = nullptr;
  std::unique_ptr<platform::Engine> engine_;
};

}  // namespace bench
