// Eight AI arcade cars racing the authored course, headless, physics only (no renderer, no audio
// device): how many times faster than real time the race runs, and heap allocations per fixed
// step once the race is under way. One frame of one 0.02 s fixed step per iteration.
//   bench/arcade_bench --benchmark_min_time=20s
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "bench/support/measurement.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "vehicles/arcade/ai_route.h"

namespace {

using namespace platform;

constexpr float kStep = 0.02f;

std::string courseText() {
  const char* dir = std::getenv("SKIDLINE_ASSETS");
  std::string assets = dir && *dir ? dir : SKIDLINE_BENCH_ASSETS_DIR;
  std::ifstream in(assets + "/scenes/arcade_course.json");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void BM_EightAICarsRace(benchmark::State& state) {
  Log::setEcho(false);
  Physics::resetSettings();
  Engine engine;
  engine.time().fixedDeltaTime = kStep;
  engine.addSystem(std::make_unique<PhysicsWorld>());
  std::string error;
  if (!loadSceneText(engine, courseText(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Past the start: cars up to speed, the first skids laid.
  for (int i = 0; i < 1500; ++i) engine.runFrame(kStep);

  long steps = 0;
  const long allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    engine.runFrame(kStep);
    ++steps;
  }
  const long allocations = bench::allocationCount() - allocationsBefore;
  double allocationsPerStep = steps ? static_cast<double>(allocations) / steps : 0;
  // Simulated seconds per wall-clock second.
  state.counters["xRealTime"] = benchmark::Counter(steps * kStep, benchmark::Counter::kIsRate);
  state.counters["allocsPerStep"] = allocationsPerStep;
  int laps = 0;
  for (auto* route : engine.findObjectsOfType<Vehicles::Car::AIRoute>()) laps += route->laps();
  state.counters["laps"] = laps;
}
BENCHMARK(BM_EightAICarsRace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
