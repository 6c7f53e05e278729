// The simulated car's cost.
//  - BM_TyreModelWheelStep: one wheel's tyre model for one physics step (RoadForce with ten
//    sub-steps, a wheel slipping at low spin: the most work a step asks for), against
//    BM_TranscendentalFloor, the same number of sinf/atanf/atanf/expf evaluations alone (10
//    sub-steps x 2 curve evaluations x 4 functions). ratioToFloor = wheel-step / floor.
//  - BM_EightScriptedSimCars: eight authored coupes on the test track driven by held keys (throttle,
//    a steady turn and the handbrake in turns), set up as the headless runner sets up a game (every
//    system on); multiple of real time and heap allocations per fixed step once under way.
//   bench/simcar_bench --benchmark_min_time=5s
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "bench/support/measurement.h"
#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/simcar/car_controller.h"
#include "vehicles/simcar/wheel.h"

namespace {

using namespace platform;

constexpr float kStep = 0.02f;

// Twenty curve-sized evaluations of the four functions a Magic Formula curve takes.
float floorWork(float x) {
  float sum = 0;
  for (int i = 0; i < 20; ++i) {
    // Inputs that move each call, so nothing folds.
    const float s = x + static_cast<float>(i) * 0.013f;
    sum += std::sin(std::atan(s * 3.1f + 0.2f * (std::atan(s * 3.1f) - s))) * std::exp(-s * 0.01f);
  }
  return sum;
}

void BM_TranscendentalFloor(benchmark::State& state) {
  float x = 0.1f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(floorWork(x));
    x = x < 2 ? x + 1e-4f : 0.1f;
  }
}
BENCHMARK(BM_TranscendentalFloor)->Unit(benchmark::kNanosecond);

void BM_TyreModelWheelStep(benchmark::State& state) {
  Log::setEcho(false);
  Engine engine;
  engine.addSystem(std::make_unique<PhysicsWorld>());
  Object& car = engine.createObject("Car");
  car.addComponent<RigidBody>().setMass(1300);
  Object& o = engine.createObject("Wheel");
  o.transform().setParent(&car.transform(), false);
  simcar::Wheel& w = o.addComponent<simcar::Wheel>();
  engine.runFrame(kStep);  // start: the wheel finds its body and its peaks
  engine.time().inFixedStep = true;
  float spin = 0;
  const auto wheelStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A driven wheel slipping at low spin, steering swept: ten sub-steps of real work.
    w.angularVelocity = spin;
    w.normalForce = 3200;
    w.wheelVelo = Vec3(0.3f, 0, 4);
    w.localVelo = Vec3(0.3f, 0, 4);
    w.groundNormal = Vec3(0, 1, 0);
    w.driveTorque = 900;
    w.steering = 0.3f;
    w.oldAngle = 0;
    benchmark::DoNotOptimize(w.RoadForce());
    spin = spin < 9 ? spin + 0.01f : 0;
  }
  const double wheelSeconds = bench::seconds(wheelStart, std::chrono::steady_clock::now());
  // The floor timed in the same run, as many calls, for the ratio.
  const auto t0 = std::chrono::steady_clock::now();
  float x = 0.1f;
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
    benchmark::DoNotOptimize(floorWork(x));
    x = x < 2 ? x + 1e-4f : 0.1f;
  }
  const double floorSeconds = bench::seconds(t0, std::chrono::steady_clock::now());
  engine.time().inFixedStep = false;
  state.counters["floorNs"] = floorSeconds * 1e9 / static_cast<double>(state.iterations());
  state.counters["ratioToFloor"] = wheelSeconds / floorSeconds;
  state.counters["subSteps"] = simcar::Wheel::SubSteps(0);
}
BENCHMARK(BM_TyreModelWheelStep)->Unit(benchmark::kNanosecond);

std::string trackScene() {
  const char* dir = std::getenv("SKIDLINE_ASSETS");
  std::string assets = dir && *dir ? dir : SKIDLINE_BENCH_ASSETS_DIR;
  std::string cars;
  for (int i = 0; i < 8; ++i)
    cars += R"(, {"prefab": "prefabs/sim_car.json", "id": "car)" + std::to_string(i) + R"(", "position": [)" +
            std::to_string(i * 12 - 42) + R"(, 0.05, 0]})";
  return R"({"objects": [
    {"id": "ground", "position": [0, -0.5, 0], "scale": [600, 1, 600], "components": [{"type": "MeshFilter", "mesh": "box"},
      {"type": "MeshRenderer", "texture": "asphalt"}, {"type": "BoxCollider", "friction": 1}]},
    {"id": "skidmarks", "components": [{"type": "MeshFilter"}, {"type": "MeshRenderer", "texture": "skidmark", "vertexColorAlpha": true},
      {"type": "Skidmarks"}]},
    {"id": "camera", "tag": "MainCamera", "position": [0, 30, -60], "rotation": [20, 0, 0], "components": [{"type": "Camera"},
      {"type": "AudioListener"}]})" +
         cars + "]}";
}

void BM_EightScriptedSimCars(benchmark::State& state) {
  Log::setEcho(false);
  Physics::resetSettings();
  Engine engine;
  RunOptions options;
  options.assetsDir = std::getenv("SKIDLINE_ASSETS") ? std::getenv("SKIDLINE_ASSETS") : SKIDLINE_BENCH_ASSETS_DIR;
  setupEngine(engine, options);  // as the headless runner does: every system on, no window
  engine.time().fixedDeltaTime = kStep;
  engine.scenes().setSource(std::make_unique<FileSceneSource>(options.assetsDir));
  std::string error;
  if (!loadSceneText(engine, trackScene(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  InputSystem* input = engine.system<InputSystem>();
  if (!input) {
    state.SkipWithError("no input system");
    return;
  }
  // The script: full throttle with a right-hand turn, the handbrake every few seconds.
  input->setKey(KeyCode::UpArrow, true);
  input->setKey(KeyCode::RightArrow, true);
  long frame = 0;
  auto scriptedFrame = [&] {
    input->setKey(KeyCode::Space, frame % 250 > 220);
    engine.runFrame(kStep);
    ++frame;
  };
  for (int i = 0; i < 3000; ++i) scriptedFrame();  // a minute in: up to speed, the skid ring full

  long steps = 0;
  const long allocationsBefore = bench::allocationCount();
  for (auto _ : state) {
    scriptedFrame();
    ++steps;
  }
  const long allocations = bench::allocationCount() - allocationsBefore;
  state.counters["xRealTime"] = benchmark::Counter(steps * kStep, benchmark::Counter::kIsRate);
  state.counters["allocsPerStep"] = steps ? static_cast<double>(allocations) / steps : 0;
  float speed = 0;
  for (auto* c : engine.findObjectsOfType<simcar::CarController>())
    speed += c->getComponent<RigidBody>()->velocity().magnitude() / 8;
  state.counters["meanKph"] = speed * 3.6f;
}
BENCHMARK(BM_EightScriptedSimCars)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
