// The frame limiter on the real clock: 300 frames at a target of 60 per second. Reports the mean
// and spread of the frame interval and how much of each frame went to sleeping and spinning.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "flow/scene_props.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace {

void BM_FrameLimiter60(benchmark::State& state) {
  constexpr int kFrames = 300;
  for (auto _ : state) {
    platform::Log::setEcho(false);
    platform::Engine engine(std::make_unique<platform::RealClock>());
    auto& limiter = engine.createObject("limiter").addComponent<TFRM>();
    limiter.TargetFrameRate = 60;
    std::vector<double> ends;
    ends.reserve(kFrames + 1);
    double last = engine.realtimeSinceStartup();
    ends.push_back(last);
    for (int i = 0; i < kFrames; ++i) {
      double now = engine.realtimeSinceStartup();
      engine.runFrame(now - last);
      last = now;
      ends.push_back(engine.realtimeSinceStartup());
    }
    // The first interval starts from the limiter's creation; measure the steady ones.
    std::vector<double> intervals;
    for (size_t i = 2; i < ends.size(); ++i) intervals.push_back((ends[i] - ends[i - 1]) * 1000.0);
    double mean = 0;
    for (double v : intervals) mean += v;
    mean /= static_cast<double>(intervals.size());
    double var = 0;
    for (double v : intervals) var += (v - mean) * (v - mean);
    double spread = std::sqrt(var / static_cast<double>(intervals.size()));
    state.counters["mean_interval_ms"] = mean;
    state.counters["interval_stddev_ms"] = spread;
    state.counters["mean_error_ms"] = mean - 1000.0 / 60.0;
    state.counters["spin_ms_per_frame"] = limiter.spunSeconds() * 1000.0 / kFrames;
    state.counters["sleep_ms_per_frame"] = limiter.sleptSeconds() * 1000.0 / kFrames;
  }
}
BENCHMARK(BM_FrameLimiter60)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
