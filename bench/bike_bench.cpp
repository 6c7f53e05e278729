// The motorbike's cost, set up as the headless runner sets up a run (every system, frames of
// 1/60 s, 0.02 s physics steps, prefabs from the assets folder).
//  - BM_FourRiddenBikes: four bikes with their riders on flat ground, ridden by a script (circles
//    at about 60, a boost every 15 s); multiple of real time and heap allocations per fixed step once
//    under way.
//  - BM_RagdollInTheAir: one physics step with a thrown rider floating free (no gravity, nothing
//    to hit: joints and integration only), less the same step once the rider is gone; the
//    difference is the rag doll's cost per step.
//   bench/bike_bench --benchmark_min_time=5
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/bike/bike_animation.h"
#include "vehicles/bike/bike_control.h"

namespace {

using namespace platform;

long fixedSteps(Engine& engine) { return std::lround(engine.time().fixedTime / engine.timeSettings().fixedDeltaTime); }

// Flat ground with `bikes` bikes side by side, 30 m apart, and a camera looking on.
std::string writeScene(int bikes, float height) {
  std::string objects = R"({"id": "ground", "position": [0, -0.5, 0], "scale": [4000, 1, 4000], "tag": "street",
    "components": [{"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "texture": "asphalt"},
    {"type": "BoxCollider", "friction": 0.9}]},
    {"id": "camera", "tag": "MainCamera", "position": [0, 30, -60], "rotation": [20, 0, 0],
    "components": [{"type": "Camera"}, {"type": "AudioListener"}]})";
  for (int i = 0; i < bikes; ++i)
    objects += R"(, {"prefab": "prefabs/bike.json", "id": "bike)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(i * 30 - 45) + ", " + std::to_string(height) + ", 0]}";
  auto path = std::filesystem::temp_directory_path() / ("skidline_bike_bench_" + std::to_string(bikes) + ".json");
  std::ofstream(path) << R"({"objects": [)" << objects << "]}";
  return path.string();
}

// The script: each bike rides its own pattern of throttle, bends and boosts.
void ride(const std::vector<BikeControl*>& bikes, long frame) {
  int i = 0;
  for (BikeControl* b : bikes) {
    b->controlMode = ControlMode::touch;
    const long t = frame / 60 + i * 3;  // seconds, offset per bike
    // Circles at about 60, half of them each way, so every bike stays near its start.
    b->accelFwd = b->speed < 60 ? 1.0f : 0.0f;
    b->steerAmount = i % 2 ? 0.6f : -0.6f;
    b->shift = t % 15 == 0;
    ++i;
  }
}

void BM_FourRiddenBikes(benchmark::State& state) {
  bench::GameRun run;
  std::string error;
  if (!run.load(writeScene(4, 0.36f), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::vector<BikeControl*> bikes = run.engine().findObjectsOfType<BikeControl>();
  long frame = 0;
  for (; frame < 1800; ++frame) {  // 30 s: up to speed and into the bends
    ride(bikes, frame);
    run.frame();
  }
  long frames = 0;
  const long stepsBefore = fixedSteps(run.engine());
  const long allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    ride(bikes, frame++);
    run.frame();
    ++frames;
  }
  const long allocations = bench::allocationCount() - allocationsBefore;
  const long steps = fixedSteps(run.engine()) - stepsBefore;
  state.counters["xRealTime"] = benchmark::Counter(static_cast<double>(frames) * bench::kFrame, benchmark::Counter::kIsRate);
  state.counters["allocsPerStep"] = steps ? static_cast<double>(allocations) / static_cast<double>(steps) : 0;
  float speed = 0;
  int thrown = 0;
  for (BikeControl* b : bikes) {
    speed += b->speed / 4;
    thrown += b->crash ? 1 : 0;
  }
  state.counters["meanSpeed"] = speed;
  state.counters["crashed"] = thrown;
}
BENCHMARK(BM_FourRiddenBikes)->Unit(benchmark::kMicrosecond);

void BM_RagdollInTheAir(benchmark::State& state) {
  bench::GameRun run;
  std::string error;
  if (!run.load(writeScene(1, 50), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Physics::setGravity({0, 0, 0});
  run.frames(5);
  Engine& engine = run.engine();
  BikeAnimation* rider = engine.findObjectOfType<BikeAnimation>();
  PhysicsWorld* physics = engine.system<PhysicsWorld>();
  if (!rider || !physics) {
    state.SkipWithError("no rider or no physics");
    return;
  }
  // Thrown: off the bike, limp, tumbling slowly.
  Transform& body = rider->transform();
  body.setParent(nullptr, true);
  rider->DisableRagdoll(true);
  if (Animator* a = body.gameObject().getComponent<Animator>()) a->setEnabled(false);
  rider->setEnabled(false);
  for (RigidBody* part : body.gameObject().getComponentsInChildren<RigidBody>()) part->setAngularVelocity({1, 2, 0.5f});
  physics->fixedStep(bench::kFixedStep);
  long steps = 0;
  const auto withStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    physics->fixedStep(bench::kFixedStep);
    ++steps;
  }
  const double with = bench::seconds(withStart, std::chrono::steady_clock::now()) / static_cast<double>(steps);
  engine.destroy(body.gameObject());
  run.frames(2);
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < steps; ++i) physics->fixedStep(bench::kFixedStep);
  const double without = bench::seconds(t0, std::chrono::steady_clock::now()) / static_cast<double>(steps);
  state.counters["withoutRiderUs"] = without * 1e6;
  state.counters["ragdollUsPerStep"] = (with - without) * 1e6;
}
BENCHMARK(BM_RagdollInTheAir)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
