#pragma once
// What a benchmark's timed frames of a game run cost: simulated time per second of the run
// (xRealTime) and heap allocations per fixed physics step (allocsPerStep), measured from the
// moment this is made to the report.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"

namespace bench {

inline long fixedSteps(platform::Engine& engine) {
  return std::lround(engine.time().fixedTime / engine.timeSettings().fixedDeltaTime);
}

class TimedFrames {
 public:
  explicit TimedFrames(platform::Engine& engine)
      : engine_(engine), stepsBefore_(fixedSteps(engine)), allocationsBefore_(allocationCount()) {}

  // Adds both counters for the `frames` frames run since this was made.
  void report(benchmark::State& state, long frames) const {
    const long allocations = allocationCount() - allocationsBefore_;
    const long steps = fixedSteps(engine_) - stepsBefore_;
    state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(frames) * kFrame, benchmark::Counter::kIsRate);
    state.counters["allocsPerStep"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0;
  }

 private:
  platform::Engine& engine_;
  const long stepsBefore_;
  const long allocationsBefore_;
};

}  // namespace bench
