/*
 * Sets up an engine on a simulated clock, loads a scene into it and steps it one fixed-length
 * frame at a time, so simulated time does not depend on how fast the machine runs. A scene must
 * load before frames mean anything.
 */
#include "bench/support/game_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/app/engine_setup.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/physics/physics.h"

namespace bench {

using namespace platform;

std::string assetsDir() {
  const char* dir = std::getenv("SKIDLINE_ASSETS");
  return dir && *dir ? dir : SKIDLINE_BENCH_ASSETS_DIR;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

GameRun::GameRun(bool render) {
  Log::setEcho(false);
  Physics::resetSettings();
  auto clock = std::make_unique<SimulatedClock>();
  // The engine takes ownership of the clock next; this raw pointer is kept so frame() can advance
  // it.
  clock_ = clock.get();
  engine_ = std::make_unique<Engine>(std::move(clock));
  engine_->timeSettings().fixedDeltaTime = kFixedStep;
  RunOptions run;
  run.headless = true;
  run.render = render;
  run.assetsDir = assetsDir();
  setupEngine(*engine_, run);
}

GameRun::~GameRun() = default;

bool GameRun::load(const std::string& scene, std::string& error) {
  if (!useAssetsFolder(*engine_, assetsDir(), error)) return false;
  // A file path has to join the scene list before loadNow can find it by that same string.
  if (scene.size() > 5 && scene.ends_with(".json")) engine_->scenes().addScene(scene);
  if (!engine_->scenes().loadNow(scene)) {
    error = "scene '" + scene + "' did not load";
    return false;
  }
  return true;
}

void GameRun::frame() {
  clock_->advance(kFrame);
  engine_->runFrame(kFrame);
}

}  // namespace bench
