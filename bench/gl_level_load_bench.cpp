// Level loads with the GL renderer on an offscreen context, as a windowed run has them: the
// run's start-up work begins (sounds and procedural textures made on workers, as the runner and
// the window do), the context is made once (the window), the renderer starts (its programs
// compile once per context), then City Run loads and its first frame is drawn; then the same
// level loads again. Times are wall clock.
//
// first_load_ms is the level's scene load (loadNow: files, objects, clips) plus its first frame
// drawn and finished (glFinish, so the software GPU's raster threads are done too). It splits
// into first_scene_ms (the scene load alone) and first_frame_ms (the frame). steady_frame_ms is
// a later frame of the same level, finished the same way: the cost of drawing the picture at all,
// which a first frame cannot be cheaper than. first_frame_extra_ms = first_frame - steady_frame
// is what a first frame costs over a steady one (GPU uploads, the driver's shader variants).
// reflection_capture_ms is the part of the first frame that draws the level's scenery into the
// reflection cube. The headless load (no renderer) is beside them for comparison.
//   bench/gl_level_load_bench
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "platform/app/engine_setup.h"
#include "platform/audio/clip_recipes.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/data/store.h"
#include "platform/render/gl_context.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_names.h"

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

// A frame drawn to the end: with a context current, the driver has finished every pixel.
void finishedFrame(Engine& engine) {
  engine.runFrame(bench::kFrame);
  if (GlContext::current()) glFinish();
}

struct LoadTimes {
  double scene = 0, frame = 0;
  double total() const { return scene + frame; }
};

bool loadAndDraw(Engine& engine, LoadTimes& times) {
  auto t0 = Clock::now();
  if (!engine.scenes().loadNow(kLevel)) return false;
  auto t1 = Clock::now();
  finishedFrame(engine);
  times = {bench::seconds(t0, t1), bench::seconds(t1, Clock::now())};
  return true;
}

void BM_CityRunLoads(benchmark::State& state) {
  Log::setEcho(false);
  Store store("/tmp/skidline-gl-level-load-bench-prefs.json");
  Store::setInstance(&store);
  for (auto _ : state) {
    std::string error;
    auto t0 = Clock::now();
    prepareClipRecipes();
    prepareProceduralTextures(kProceduralTextureSize);
    auto context = GlContext::createOffscreen(error);  // the run's window
    double contextSeconds = bench::seconds(t0, Clock::now());
    if (!context) {
      state.SkipWithError(("no GL context: " + error).c_str());
      break;
    }
    double start = 0, again = 0, unused = 0;
    LoadTimes first, each, secondFirst, headless;
    auto gl = startEngine(true, start, error);
    if (!gl || !loadAndDraw(*gl, first)) {
      state.SkipWithError(("cannot load with GL: " + error).c_str());
      break;
    }
    // Part of the first frame: drawing the level's scenery into the reflection cube.
    double captureMs = 0;
    if (RenderSystem* r = gl->system<RenderSystem>()) captureMs = r->lastFrame().reflectionCaptureMs;
    auto s0 = Clock::now();
    for (int i = 0; i < kRepeats; ++i) finishedFrame(*gl);
    double steady = bench::seconds(s0, Clock::now()) / kRepeats;
    for (int i = 0; i < kRepeats; ++i) {
      loadAndDraw(*gl, each);
      again += each.total() / kRepeats;
    }
    // A second engine on the same context (a new run in the same process) finds the programs built.
    gl.reset();
    double secondStart = 0;
    gl = startEngine(true, secondStart, error);
    if (gl) loadAndDraw(*gl, secondFirst);
    gl.reset();
    auto noRenderer = startEngine(false, unused, error);
    if (noRenderer) loadAndDraw(*noRenderer, headless);
    noRenderer.reset();
    // As a player meets it: a new run (a fresh context) shows the main menu, then loads City Run.
    context.reset();
    LoadTimes afterMenu;
    if ((context = GlContext::createOffscreen(error)) && (gl = startEngine(true, unused, error)) &&
        gl->scenes().loadNow(gl->scenes().buildList().front())) {
      finishedFrame(*gl);
      finishedFrame(*gl);
      loadAndDraw(*gl, afterMenu);
    }
    gl.reset();
    state.counters["context_ms"] = contextSeconds * 1e3;
    state.counters["renderer_start_ms"] = start * 1e3;
    state.counters["first_load_ms"] = first.total() * 1e3;
    state.counters["first_scene_ms"] = first.scene * 1e3;
    state.counters["first_frame_ms"] = first.frame * 1e3;
    state.counters["steady_frame_ms"] = steady * 1e3;
    state.counters["first_frame_extra_ms"] = (first.frame - steady) * 1e3;
    state.counters["repeat_load_ms"] = again * 1e3;
    state.counters["reflection_capture_ms"] = captureMs;
    state.counters["second_engine_start_ms"] = secondStart * 1e3;
    state.counters["second_engine_load_ms"] = secondFirst.total() * 1e3;
    state.counters["headless_load_ms"] = headless.total() * 1e3;
    state.counters["after_menu_load_ms"] = afterMenu.total() * 1e3;
    state.counters["after_menu_frame_ms"] = afterMenu.frame * 1e3;
  }
  Store::setInstance(nullptr);
}
BENCHMARK(BM_CityRunLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
