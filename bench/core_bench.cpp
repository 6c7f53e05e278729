// The engine's steady frame: 10,000 objects, each with one component that only steps per frame
// and one that only steps per fixed step; one fixed step per frame, so 20,000 callbacks a frame.
// Reports the cost per component callback and the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/measurement.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

using namespace platform;

constexpr int kObjects = 10000;
constexpr int kCallbacksPerFrame = 2 * kObjects;

long g_sink = 0;

class Spinner : public Component {
 public:
  void onFrame() override { g_sink += 1; }
};

class Pusher : public Component {
 public:
  void onFixedStep() override { g_sink += 2; }
};

void BM_SteadyFrame(benchmark::State& state) {
  Log::setEcho(false);
  Engine engine;
  for (int i = 0; i < kObjects; ++i) {
    Object& o = engine.createObject("o");
    o.addComponent<Spinner>();
    o.addComponent<Pusher>();
  }
  const double dt = engine.timeSettings().fixedDeltaTime;  // exactly one fixed step per frame
  // Warm up: starts run, unused callback lists are left and compacted.
  for (int i = 0; i < 10; ++i) engine.runFrame(dt);

  long frames = 0;
  double seconds = 0;
  const long allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    auto begin = std::chrono::steady_clock::now();
    engine.runFrame(dt);
    seconds += bench::seconds(begin, std::chrono::steady_clock::now());
    ++frames;
  }
  const long allocations = bench::allocationCount() - allocationsBefore;
  benchmark::DoNotOptimize(g_sink);
  state.counters["ns_per_callback"] = seconds * 1e9 / (static_cast<double>(frames) * kCallbacksPerFrame);
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["callbacks_per_frame"] = kCallbacksPerFrame;
}
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
