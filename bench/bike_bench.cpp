// The motorbike's cost, set up as the headless runner sets up a run (every system, frames of
// 1/60 s, 0.02 s physics steps, prefabs from the assets folder).
//  - BM_FourRiddenBikes: four bikes with their riders on flat ground, ridden by a script (circles
//    50 m round their own starts at about 60, a boost every 15 s); multiple of real time and heap
//    allocations per fixed step once under way, with the bikes' mean and lowest speed and the share
//    of the time spent thrown off (0 when they all ride throughout).
//  - BM_RagdollInTheAir: one physics step with a thrown rider floating free (no gravity, nothing
//    to hit: joints and integration only), less the same step once the rider is gone; the
//    difference is the rag doll's cost per step.
//   bench/bike_bench --benchmark_min_time=5
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "bench/support/timed_frames.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/bike/bike_animation.h"
#include "vehicles/bike/bike_control.h"

namespace {

using namespace platform;

constexpr float kSpacing = 150;  // m between the bikes' starts
constexpr float kCircle = 50;    // m, radius of the circle each rides round its start

Vec3 home(int i) { return {static_cast<float>(i) * kSpacing - 225, 0, 0}; }

// Flat ground with `bikes` bikes side by side, each with room for its circle, and a camera.
std::string writeScene(int bikes, float height) {
  std::string objects = R"({"id": "ground", "position": [0, -0.5, 0], "scale": [4000, 1, 4000], "tag": "street",
    "components": [{"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "texture": "asphalt"},
    {"type": "BoxCollider", "friction": 0.9}]},
    {"id": "camera", "tag": "MainCamera", "position": [0, 30, -60], "rotation": [20, 0, 0],
    "components": [{"type": "Camera"}, {"type": "AudioListener"}]})";
  for (int i = 0; i < bikes; ++i)
    objects += R"(, {"prefab": "prefabs/bike.json", "id": "bike)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(home(i).x) + ", " + std::to_string(height) + ", 0]}";
  auto path = std::filesystem::temp_directory_path() / ("skidline_bike_bench_" + std::to_string(bikes) + ".json");
  std::ofstream(path) << R"({"objects": [)" << objects << "]}";
  return path.string();
}

// The script: each bike rides its own pattern of throttle, bends and boosts; `riding` sums up
// how they ride.
struct Riding {
  long crashed = 0;  // bike-frames thrown off
  double speed = 0;  // sum over bike-frames
  float slowest = 1e9f;
};
void ride(const std::vector<BikeControl*>& bikes, long frame, Riding* riding = nullptr) {
  int i = 0;
  for (BikeControl* b : bikes) {
    b->controlMode = ControlMode::touch;
    const long t = frame / 60 + i * 3;  // seconds, offset per bike
    // Circles round its start at about 60, half of them each way: steered towards the circle's
    // tangent, and back onto the circle when off it, so the bikes neither meet nor wander.
    b->accelFwd = b->speed < 60 ? 1.0f : 0.0f;
    Vec3 out = b->transform().position() - home(i);
    out.y = 0;
    const float d = out.magnitude();
    const Vec3 radial = d > 1e-3f ? out / d : Vec3(1, 0, 0);
    const float turn = i % 2 ? 1.0f : -1.0f;  // right or left
    const Vec3 tangent = Vec3(radial.z, 0, -radial.x) * turn;
    const Vec3 want = tangent + radial * std::clamp((kCircle - d) / kCircle, -1.0f, 1.0f);
    Vec3 ahead = b->transform().forward();
    ahead.y = 0;
    const float error = std::atan2(cross(ahead, want).y, dot(ahead, want)) * 57.29578f;  // degrees, + right
    b->steerAmount = std::clamp(error / 20, -1.0f, 1.0f);
    b->shift = t % 15 == 0;
    if (riding) {
      riding->crashed += b->crash ? 1 : 0;
      riding->speed += b->speed;
      riding->slowest = std::min(riding->slowest, b->speed);
    }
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
  Riding riding;
  const bench::TimedFrames timed(run.engine());
  for (auto _ : state) {
    ride(bikes, frame++, &riding);
    run.frame();
    ++frames;
  }
  timed.report(state, frames);
  // The bikes must be riding, not lying by a wall or by each other.
  const double bikeFrames = static_cast<double>(frames * static_cast<long>(bikes.size()));
  state.counters["meanSpeed"] = bikeFrames > 0 ? riding.speed / bikeFrames : 0;
  state.counters["slowest"] = riding.slowest;
  state.counters["crashedShare"] = bikeFrames > 0 ? static_cast<double>(riding.crashed) / bikeFrames : 0;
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
  // Thrown: off the bike, limp, tumbling slowly; without drag, so the tumble never dies down and
  // the parts never fall asleep while measured.
  Transform& body = rider->transform();
  body.setParent(nullptr, true);
  rider->DisableRagdoll(true);
  if (Animator* a = body.gameObject().getComponent<Animator>()) a->setEnabled(false);
  rider->setEnabled(false);
  for (RigidBody* part : body.gameObject().getComponentsInChildren<RigidBody>()) {
    part->setAngularDrag(0);
    part->setAngularVelocity({1, 2, 0.5f});
  }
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
