// Level loads with the GL renderer on an offscreen context, as a run with a window has them: the
// context is made once (the window), the renderer starts (its shaders compile once per context),
// then City Run loads and its first frame is drawn; then the same level loads again. Times are
// wall clock, each load up to and including its first drawn frame; the headless load is beside
// them for comparison, and the part of the first frame that draws the reflection cube.
//   bench/gl_level_load_bench
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/data/store.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_system.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr const char* kLevel = "1";  // City Run
constexpr int kRepeats = 5;

std::unique_ptr<Engine> startEngine(bool render, double& seconds, std::string& error) {
  auto t0 = Clock::now();
  auto engine = std::make_unique<Engine>(std::make_unique<SimulatedClock>());
  RunOptions o;
  o.assetsDir = bench::assetsDir();
  o.render = render;
  setupEngine(*engine, o);
  if (!useAssetsFolder(*engine, o.assetsDir, error)) return nullptr;
  seconds = bench::seconds(t0, Clock::now());
  return engine;
}

bool loadAndDraw(Engine& engine, double& seconds) {
  auto t0 = Clock::now();
  if (!engine.scenes().loadNow(kLevel)) return false;
  engine.runFrame(bench::kFrame);
  seconds = bench::seconds(t0, Clock::now());
  return true;
}

void BM_CityRunLoads(benchmark::State& state) {
  Log::setEcho(false);
  Store store("/tmp/skidline-gl-level-load-bench-prefs.json");
  Store::setInstance(&store);
  for (auto _ : state) {
    std::string error;
    auto t0 = Clock::now();
    auto context = GlContext::createOffscreen(error);  // the run's window
    double contextSeconds = bench::seconds(t0, Clock::now());
    if (!context) {
      state.SkipWithError(("no GL context: " + error).c_str());
      break;
    }
    double start = 0, first = 0, again = 0, firstHeadless = 0, unused = 0, each = 0;
    auto gl = startEngine(true, start, error);
    if (!gl || !loadAndDraw(*gl, first)) {
      state.SkipWithError(("cannot load with GL: " + error).c_str());
      break;
    }
    // Part of the first frame: drawing the level's scenery into the reflection cube.
    double captureMs = 0;
    if (RenderSystem* r = gl->system<RenderSystem>()) captureMs = r->lastFrame().reflectionCaptureMs;
    for (int i = 0; i < kRepeats; ++i) {
      loadAndDraw(*gl, each);
      again += each / kRepeats;
    }
    // A second engine on the same context (a new run in the same process) finds the shaders built.
    gl.reset();
    double secondStart = 0, secondFirst = 0;
    gl = startEngine(true, secondStart, error);
    if (gl) loadAndDraw(*gl, secondFirst);
    gl.reset();
    auto headless = startEngine(false, unused, error);
    if (headless) loadAndDraw(*headless, firstHeadless);
    state.counters["context_ms"] = contextSeconds * 1e3;
    state.counters["renderer_start_ms"] = start * 1e3;
    state.counters["first_load_ms"] = first * 1e3;
    state.counters["repeat_load_ms"] = again * 1e3;
    state.counters["reflection_capture_ms"] = captureMs;
    state.counters["second_engine_start_ms"] = secondStart * 1e3;
    state.counters["second_engine_load_ms"] = secondFirst * 1e3;
    state.counters["headless_load_ms"] = firstHeadless * 1e3;
  }
  Store::setInstance(nullptr);
}
BENCHMARK(BM_CityRunLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
