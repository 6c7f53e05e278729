#pragma once
// What the benchmarks measure besides Google Benchmark's own timing: heap allocations (the
// whole malloc family and operator new; measurement.cpp replaces them), wall-clock spans and
// the calling thread's CPU time.
#include <chrono>

namespace bench {

// Heap allocations made by the process so far; take the difference around the measured part.
long allocationCount();

// Seconds between two points of the steady clock.
inline double seconds(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// CPU time this thread has used, in seconds.
double threadCpuSeconds();

}  // namespace bench
