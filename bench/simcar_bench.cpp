// The simulated car's cost.
//  - BM_TyreModelWheelStep: one wheel's tyre model for one physics step (RoadForce with ten
//    sub-steps every call, a driven wheel from no spin with the steering swept: the most work a
//    step asks for; subSteps reports the count), against
//    BM_TranscendentalFloor, the same number of sinf/atanf/atanf/expf evaluations alone (10
//    sub-steps x 2 curve evaluations x 4 functions). ratioToFloor = wheel-step / floor.
//  - BM_EightScriptedSimCars: eight authored coupes on the test track driven by held keys (throttle,
//    a steady turn and the handbrake in turns), run as the headless runner runs a game (every system,
//    1/60 s frames, 0.02 s steps); multiple of real time and heap allocations per fixed step once
//    under way.
//   bench/simcar_bench --benchmark_min_time=5
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/support/game_run.h"
#include "bench/support/measurement.h"
#include "bench/support/timed_frames.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "vehicles/simcar/car_controller.h"
#include "vehicles/simcar/wheel.h"

namespace {

using namespace platform;
using Json = nlohmann::json;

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
  engine.setInFixedStep(true);
  // A driven wheel starting from no spin under 900 N m with the steering swept: ten sub-steps
  // every call, the most work a step asks for. The road speed moves so the inputs never repeat.
  float roadSpeed = 2;
  long subSteps = 0;
  const auto wheelStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    w.angularVelocity = 0;
    w.normalForce = 3200;
    w.wheelVelo = Vec3(0.3f, 0, roadSpeed);
    w.localVelo = Vec3(0.3f, 0, roadSpeed);
    w.groundNormal = Vec3(0, 1, 0);
    w.driveTorque = 900;
    w.steering = 0.3f;
    w.oldAngle = 0;
    subSteps += simcar::Wheel::SubSteps(w.angularVelocity);
    benchmark::DoNotOptimize(w.RoadForce());
    roadSpeed = roadSpeed < 9 ? roadSpeed + 1e-4f : 2;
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
  engine.setInFixedStep(false);
  state.counters["floorNs"] = floorSeconds * 1e9 / static_cast<double>(state.iterations());
  state.counters["ratioToFloor"] = wheelSeconds / floorSeconds;
  state.counters["subSteps"] = static_cast<double>(subSteps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TyreModelWheelStep)->Unit(benchmark::kNanosecond);

// The test track's asphalt, walls and skid marks with eight coupes side by side on the start line,
// written to a scene file of its own (the system's temp folder, simcar_eight_cars.json; the
// headless runner plays it too, for a dump of the same cars).
std::string eightCarTrack() {
  Json track = Json::parse(bench::readFile(bench::assetsDir() + "/scenes/simcar_track.json"));
  Json objects = Json::array();
  for (const Json& o : track["objects"])
    if (!o.contains("prefab")) objects.push_back(o);
  for (int i = 0; i < 8; ++i)
    objects.push_back({{"prefab", "prefabs/sim_car.json"},
                       {"id", "car" + std::to_string(i)},
                       {"name", "car" + std::to_string(i)},  // a path of its own in the runner's dump
                       {"position", {i * 12 - 42, 0.05, -150}}});
  for (Json& o : objects)
    if (o.value("id", "") == "camera") o["components"] = Json::array({{{"type", "Camera"}}, {{"type", "AudioListener"}}});
  const std::string path = (std::filesystem::temp_directory_path() / "simcar_eight_cars.json").string();
  std::ofstream(path) << Json{{"objects", objects}}.dump();
  return path;
}

void BM_EightScriptedSimCars(benchmark::State& state) {
  bench::GameRun run;
  std::string error;
  if (!run.load(eightCarTrack(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  InputSystem* input = run.engine().system<InputSystem>();
  if (!input) {
    state.SkipWithError("no input system");
    return;
  }
  // The script every car follows: full throttle in a right-hand turn, the handbrake every few seconds.
  input->setKey(KeyCode::UpArrow, true);
  input->setKey(KeyCode::RightArrow, true);
  long frame = 0;
  auto scriptedFrame = [&] {
    input->setKey(KeyCode::Space, frame % 300 > 260);
    run.frame();
    ++frame;
  };
  for (int i = 0; i < 3600; ++i) scriptedFrame();  // a minute in: up to speed, the skid ring full

  const std::vector<simcar::CarController*> cars = run.engine().findObjectsOfType<simcar::CarController>();
  long frames = 0;
  const bench::TimedFrames timed(run.engine());
  // Each car's speed once a simulated second.
  double speedSum = 0;
  float slowest = 1e9f, fastest = 0;
  long samples = 0;
  for (auto _ : state) {
    scriptedFrame();
    if (++frames % 60 == 0)
      for (simcar::CarController* c : cars) {
        const float v = c->getComponent<RigidBody>()->velocity().magnitude();
        speedSum += v;
        slowest = std::min(slowest, v);
        fastest = std::max(fastest, v);
        ++samples;
      }
  }
  timed.report(state, frames);
  // Mean, slowest and fastest car speed sampled over the timed frames: the cars really drive.
  const double speed = samples ? speedSum / static_cast<double>(samples) : 0;
  state.counters["meanKph"] = speed * 3.6;
  state.counters["minKph"] = samples ? slowest * 3.6f : 0;
  state.counters["maxKph"] = fastest * 3.6f;
  if (samples && speed < 1) state.SkipWithError("the cars are not driving");
}
BENCHMARK(BM_EightScriptedSimCars)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
