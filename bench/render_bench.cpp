// The renderer's test scene with 500 identical boxes and 8 point lights at 1280x720, offscreen:
// frames per second (GPU work finished), draw calls, and the CPU time of a frame (the engine's
// frame with the renderer's calls, without waiting for the GPU to finish drawing).
#include <benchmark/benchmark.h>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "platform/app/engine_setup.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "tests/support/render_test_scene.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

struct Scene {
  test::TestEngine t;
  RenderSystem* renderer = nullptr;
  explicit Scene(int quality, bool render = true) {
    QualitySettings::setLevels(QualitySettings::builtInLevels(), quality);
    setupEngine(t.engine, test::renderRunOptions(true, render, 1280, 720));
    renderer = t.engine.system<RenderSystem>();
    test::buildRenderTestScene(t.engine, 500, 8);
    QualitySettings::setQualityLevel(quality);
    t.step(3);
    if (render) glFinish();
  }
};

// Whether the scene has a GPU to draw with; the benchmark is skipped without one.
bool hasGpu(benchmark::State& state, const Scene& s) {
  if (s.renderer && s.renderer->hasGpu()) return true;
  state.SkipWithError("no GL context");
  return false;
}

// Engine frames with the main thread's CPU time they took.
struct CpuFrames {
  double cpuSeconds = 0;
  long frames = 0;
  void step(Scene& s) {
    double start = bench::threadCpuSeconds();
    s.t.step();
    cpuSeconds += bench::threadCpuSeconds() - start;
    ++frames;
  }
  double cpuMsPerFrame() const { return frames > 0 ? cpuSeconds * 1000.0 / frames : 0; }
};

void report(benchmark::State& state, Scene& s, const CpuFrames& cpu) {
  const FrameStats& f = s.renderer->lastFrame();
  state.counters["sceneDrawCalls"] = f.sceneDrawCalls;
  state.counters["overlayDrawCalls"] = f.overlayDrawCalls;
  state.counters["instances"] = f.instances;
  state.counters["lights"] = f.lights;
  state.counters["renderWidth"] = f.renderWidth;
  state.counters["rendererPrepareMs"] = f.prepareMs;
  if (cpu.frames > 0) state.counters["mainThreadCpuMs"] = cpu.cpuMsPerFrame();
}

// Whole frames, GPU work included: 1 / time per iteration is the frame rate. mainThreadCpuMs is the
// engine thread's CPU time per frame; rendererPrepareMs is the renderer's own share of it.
void BM_FrameWithGpu(benchmark::State& state) {
  Scene s(static_cast<int>(state.range(0)));
  if (!hasGpu(state, s)) return;
  CpuFrames cpu;
  for (auto _ : state) {
    cpu.step(s);
    glFinish();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(cpu.frames), benchmark::Counter::kIsRate);
  report(state, s, cpu);
}

// The frame up to the point where the GPU work is queued: the GPU finishes the previous frame
// outside the timed part. (llvmpipe still shades vertices and flushes render targets on this
// thread, so this includes some of the software GPU's work.)
void BM_FrameCpuSide(benchmark::State& state) {
  Scene s(static_cast<int>(state.range(0)));
  if (!hasGpu(state, s)) return;
  CpuFrames cpu;
  for (auto _ : state) {
    cpu.step(s);
    state.PauseTiming();
    glFinish();
    state.ResumeTiming();
  }
  report(state, s, cpu);
}

// The same frames on the null renderer: the engine's own CPU time, for comparison.
void BM_FrameNullRenderer(benchmark::State& state) {
  Scene s(3, false);
  CpuFrames cpu;
  for (auto _ : state) cpu.step(s);
  state.counters["mainThreadCpuMs"] = cpu.cpuMsPerFrame();
}

// Oval Race as the runner plays it (every system, 1/60 s frames), drawn at 1280x720 on High.
// gameCpuMs is the game's own CPU work per frame: the frame on the null renderer (simulation, UI,
// audio) plus the renderer's own preparation; driverCpuMs is the rest of the drawn frame's
// main-thread CPU time, spent inside the GL driver (llvmpipe here).
void BM_OvalRaceFrame(benchmark::State& state) {
  QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
  std::string error;
  // The same frames on the null renderer first (one engine at a time: levels share class-wide values).
  double plainCpuMs = 0;
  {
    bench::GameRun plain(false);
    if (!plain.load("4", error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    plain.frames(120);
    double t0 = bench::threadCpuSeconds();
    plain.frames(600);
    plainCpuMs = (bench::threadCpuSeconds() - t0) * 1e3 / 600;
  }
  bench::GameRun drawn(true);
  if (!drawn.load("4", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  QualitySettings::setQualityLevel(3);
  RenderSystem* renderer = drawn.engine().system<RenderSystem>();
  if (!renderer || !renderer->hasGpu()) {
    state.SkipWithError("no GL context");
    return;
  }
  drawn.frames(120);
  double drawnCpu = 0, prepare = 0;
  long frames = 0;
  for (auto _ : state) {
    double t0 = bench::threadCpuSeconds();
    drawn.frame();
    drawnCpu += bench::threadCpuSeconds() - t0;
    state.PauseTiming();
    glFinish();
    prepare += renderer->lastFrame().prepareMs;
    state.ResumeTiming();
    ++frames;
  }
  double n = static_cast<double>(frames);
  state.counters["frameCpuMs"] = drawnCpu * 1e3 / n;
  state.counters["nullRendererCpuMs"] = plainCpuMs;
  state.counters["rendererPrepareMs"] = prepare / n;
  state.counters["gameCpuMs"] = plainCpuMs + prepare / n;
  state.counters["driverCpuMs"] = drawnCpu * 1e3 / n - plainCpuMs - prepare / n;
}

}  // namespace

BENCHMARK(BM_OvalRaceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Quality 3 ("High": shadows on, full resolution) and 0 ("Very Low": half resolution, no shadows).
BENCHMARK(BM_FrameWithGpu)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameCpuSide)->Arg(3)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_FrameNullRenderer)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
