// Scene loading speed: a generated scene of 5,000 objects, each with a transform and two built-in
// components (a mesh filter and a mesh renderer), read and built into a staged scene; and the
// same scene loaded and activated (components created).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"

namespace {

constexpr int kObjects = 5000;

// Lays the objects out in rows of 100 and in families of ten, where each multiple of ten is a root
// and the nine after it are its children. Object 237 sits at (37, 0.5, 2), turned 237 degrees,
// with parent o230 and blue 0.7. A parent comes before its children in the text.
std::string generatedScene() {
  std::string s = "{\"objects\": [\n";
  for (int i = 0; i < kObjects; ++i) {
    if (i) s += ",\n";
    std::string id = std::to_string(i);
    s += "{\"id\": \"o" + id + "\", \"name\": \"Block " + id + "\", \"position\": [" + std::to_string(i % 100) + ", 0.5, " +
         std::to_string(i / 100) + "], \"rotation\": [0, " + std::to_string(i % 360) + ", 0]";
    if (i % 10) s += ", \"parent\": \"o" + std::to_string(i - i % 10) + "\"";
    s += ", \"components\": [{\"type\": \"MeshFilter\", \"mesh\": \"box\"}, "
         "{\"type\": \"MeshRenderer\", \"color\": [0.5, 0.5, " +
         std::to_string((i % 10) / 10.0) + ", 1]}]}";
  }
  return s + "\n]}\n";
}

// Built on the first call and then shared; callers fetch it before their timed loop, so generating
// the text is not measured.
const std::string& sceneText() {
  static const std::string text = generatedScene();
  return text;
}

void BM_ParseAndBuild(benchmark::State& state) {
  platform::Log::setEcho(false);
  const std::string& text = sceneText();
  for (auto _ : state) {
    platform::Engine engine;
    std::string error;
    auto plan = platform::prepareSceneText(text, "generated.json", ".", error);
    // The steps run in this order and the first failure ends the chain. One build call covers the
    // whole range from 0 to objectCount(), and the scene number 1 must match the one destroyed
    // below.
    if (!plan || !plan->build(engine, 1, 0, plan->objectCount(), error) || !plan->finish(engine, 1, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    // Destroying the built objects is left out of the time, but constructing and destroying the
    // engine itself is counted.
    state.PauseTiming();
    engine.destroyScene(1);
    state.ResumeTiming();
  }
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndBuild)->Unit(benchmark::kMillisecond);

// The JSON parse alone, for comparison: the share of parse+build that is the JSON library's.
void BM_JsonParseOnly(benchmark::State& state) {
  const std::string& text = sceneText();
  // The parsed tree is a temporary, so freeing it is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text.data(), text.data() + text.size()));
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_JsonParseOnly)->Unit(benchmark::kMillisecond);

// The engine is destroyed with its scene still loaded inside the timed loop, so the difference
// from BM_ParseAndBuild is not activation alone.
void BM_LoadAndActivate(benchmark::State& state) {
  platform::Log::setEcho(false);
  const std::string& text = sceneText();
  for (auto _ : state) {
    platform::Engine engine;
    std::string error;
    if (!platform::loadSceneText(engine, text, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  state.counters["objects/s"] =
      benchmark::Counter(static_cast<double>(kObjects) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadAndActivate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
