// Load time of every scene of the shipped build list, headless: a fresh engine with the game's
// systems, then a direct load of the scene (files read, objects built, components created and
// started by the first frame). The budget is 50 ms a level.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/data/store.h"

namespace {

std::vector<std::string> buildList() {
  std::ifstream in(std::string(SKIDLINE_BENCH_ASSETS_DIR) + "/build.json");
  return nlohmann::json::parse(in).at("scenes").get<std::vector<std::string>>();
}

void BM_LoadLevel(benchmark::State& state, const std::string& name) {
  platform::Log::setEcho(false);
  platform::Store store("/tmp/skidline-level-load-bench-prefs.json");
  platform::Store::setInstance(&store);
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<platform::Engine>(std::make_unique<platform::SimulatedClock>());
    engine->setStore(&store);
    platform::RunOptions o;
    o.assetsDir = SKIDLINE_BENCH_ASSETS_DIR;
    platform::setupEngine(*engine, o);
    std::string error;
    if (!platform::useAssetsFolder(*engine, SKIDLINE_BENCH_ASSETS_DIR, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    platform::Log::clear();
    state.ResumeTiming();
    if (!engine->scenes().loadNow(name)) {
      state.SkipWithError(("cannot load " + name).c_str());
      break;
    }
    engine->runFrame(1.0 / 60);
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  platform::Store::setInstance(nullptr);
}

const bool registered = [] {
  for (const std::string& name : buildList())
    benchmark::RegisterBenchmark(("BM_LoadLevel/" + name).c_str(), BM_LoadLevel, name)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
