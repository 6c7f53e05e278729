// AI arcade cars racing the authored course, set up as the headless runner sets up a run: every
// system (input, physics, animation, audio, UI; no renderer without a screenshot), frames of
// 1/60 s with 0.02 s physics steps, prefabs from the assets folder.
//   BM_EightAICarsRace: the course as authored; how many times faster than real time it runs and
//     heap allocations (the whole malloc family) per fixed step once the race is under way.
//   BM_Scaling/cars/boxes: the course with that many AI cars and static boxes (with collider and
//     renderer), thread CPU time per frame; the table at the end gives the cost per car and per box.
//   bench/arcade_bench --benchmark_min_time=10
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "bench/support/timed_frames.h"
#include "platform/core/engine.h"
#include "vehicles/arcade/ai_route.h"

namespace {

using namespace platform;
using Json = nlohmann::json;

constexpr int kWarmUpFrames = 1800;  // 30 s: cars up to speed, skids laid and their trails recycled

std::string coursePath() { return bench::assetsDir() + "/scenes/arcade_course.json"; }

void BM_EightAICarsRace(benchmark::State& state) {
  bench::GameRun run;
  std::string error;
  if (!run.load(coursePath(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  run.frames(kWarmUpFrames);
  long frames = 0;
  const bench::TimedFrames timed(run.engine());
  for (auto _ : state) {
    run.frame();
    ++frames;
  }
  timed.report(state, frames);
  int laps = 0;
  for (auto* route : run.engine().findObjectsOfType<Vehicles::Car::AIRoute>()) laps += route->laps();
  state.counters["laps"] = laps;
  if (laps == 0) state.SkipWithError("no AI car finished a lap: the cars are not racing");
}
BENCHMARK(BM_EightAICarsRace)->Unit(benchmark::kMicrosecond);

// The course with its AI cars replaced by `cars` of them and `boxes` static boxes well off the
// road. The cars start spread evenly round the loop, two abreast, facing along it, as a field that
// size would run once strung out: a grid of 128 behind the start line would reach most of the
// way round the 600 m loop and pile into itself at the first corner, measuring the crash rather
// than the race.
std::string scalingScene(int cars, int boxes) {
  Json scene = Json::parse(bench::readFile(coursePath()));
  Json objects = Json::array();
  std::vector<Vec3> loop;  // the course's waypoints, in order
  for (auto& o : scene["objects"]) {
    if (o.value("parent", "") == "course") loop.push_back({o["position"][0], o["position"][1], o["position"][2]});
    if (!o.contains("prefab") || o["prefab"] != "prefabs/ai_car.json") objects.push_back(o);
  }
  std::vector<float> along{0};
  for (size_t k = 0; k < loop.size(); ++k) along.push_back(along.back() + (loop[(k + 1) % loop.size()] - loop[k]).magnitude());
  const int rows = (cars + 1) / 2;
  size_t k = 0;
  for (int i = 0; i < cars; ++i) {
    float at = along.back() * static_cast<float>(i / 2) / static_cast<float>(std::max(rows, 1));
    while (k + 1 < loop.size() && along[k + 1] <= at) ++k;
    Vec3 a = loop[k], dir = (loop[(k + 1) % loop.size()] - a).normalized();
    Vec3 right{dir.z, 0, -dir.x};
    Vec3 p = a + dir * (at - along[k]) + right * (i % 2 ? 2.5f : -2.5f);
    Json car = {{"prefab", "prefabs/ai_car.json"},
                {"id", "ai" + std::to_string(i + 1)},
                {"name", "AICar" + std::to_string(i + 1)},
                {"position", {p.x, 0.3, p.z}},
                {"rotation", {0, std::atan2(dir.x, dir.z) * 57.29578f, 0}},
                {"overrides", {{"car", {{"Vehicles.Car.AIRoute", {{"circuit", {{"ref", "course"}}}}}}}}}};
    objects.push_back(car);
  }
  for (int i = 0; i < boxes; ++i) {
    Json box = {{"id", "box" + std::to_string(i)},
                {"position", {-290.0 + 3.0 * (i % 64), 0.5, -290.0 + 3.0 * (i / 64)}},
                {"components",
                 {{{"type", "BoxCollider"}},
                  {{"type", "MeshFilter"}, {"mesh", "box"}},
                  {{"type", "MeshRenderer"}, {"color", {0.6, 0.5, 0.4, 1}}}}}};
    objects.push_back(box);
  }
  scene["objects"] = objects;
  auto path = std::filesystem::temp_directory_path() /
              ("skidline_scaling_" + std::to_string(cars) + "_" + std::to_string(boxes) + ".json");
  std::ofstream(path) << scene.dump();
  return path.string();
}

std::map<std::pair<int, int>, double>& cpuPerFrame() {
  static std::map<std::pair<int, int>, double> results;
  return results;
}

void BM_Scaling(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0)), boxes = static_cast<int>(state.range(1));
  bench::GameRun run;
  std::string error;
  std::string path = scalingScene(cars, boxes);
  bool loaded = run.load(path, error);
  std::filesystem::remove(path);
  if (!loaded) {
    state.SkipWithError(error.c_str());
    return;
  }
  run.frames(kWarmUpFrames);  // past the first trails' life, as in the race above
  auto travelled = [&run] {
    double metres = 0;
    for (auto* route : run.engine().findObjectsOfType<Vehicles::Car::AIRoute>()) metres += route->distanceTravelled();
    return metres;
  };
  const double travelledBefore = travelled();
  long frames = 0;
  double cpu = 0;
  for (auto _ : state) {
    double t0 = bench::threadCpuSeconds();
    run.frame();
    cpu += bench::threadCpuSeconds() - t0;
    ++frames;
  }
  double perFrame = cpu / static_cast<double>(frames) * 1e6;
  cpuPerFrame()[{cars, boxes}] = perFrame;
  state.counters["cpu_us_per_frame"] = perFrame;
  state.counters["xRealTime"] = bench::kFrame * 1e6 / perFrame;
  if (cars > 0 && frames >= 60) {  // (the first short round that sizes the run is too short to tell)
    // Mean speed along the loop: the cars must be racing, not stuck in a pile.
    double speed = (travelled() - travelledBefore) / cars / (static_cast<double>(frames) * bench::kFrame);
    state.counters["race_speed_m_s"] = speed;
    if (speed < 5) state.SkipWithError("the cars are not racing round the loop");
  }
}
BENCHMARK(BM_Scaling)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Args({128, 0})
    ->Args({8, 100})
    ->Args({8, 1000})
    ->Args({8, 4000})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(3);

// Cost per car over the empty course, and per box over the eight-car race.
void printScalingTable() {
  auto& r = cpuPerFrame();
  if (!r.count({0, 0}) || !r.count({8, 0})) return;
  std::printf("\nscaling (thread CPU per frame)\n%8s %8s %14s %14s\n", "cars", "boxes", "us/frame", "us/car or box");
  for (auto& [key, us] : r) {
    auto [cars, boxes] = key;
    double each = 0;
    if (boxes == 0 && cars > 0) each = (us - r[{0, 0}]) / cars;
    if (boxes > 0) each = (us - r[{cars, 0}]) / boxes;
    std::printf("%8d %8d %14.1f %14.3f\n", cars, boxes, us, each);
  }
  if (r.count({128, 0}))
    std::printf("cost per car at 128 / at 8: %.2f\n", ((r[{128, 0}] - r[{0, 0}]) / 128) / ((r[{8, 0}] - r[{0, 0}]) / 8));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printScalingTable();
  return 0;
}
