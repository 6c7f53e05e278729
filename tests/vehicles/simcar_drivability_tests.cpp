// The authored simulated coupe (assets/prefabs/sim_car.json) on flat asphalt, physics only:
// 0-100 km/h with the automatic, top speed, 100-0 km/h braking, the steady lateral acceleration on
// a 40 m circle, lifting off in a fast bend, and ten minutes of mixed driving with no NaN.
// Figures are printed as "[ figures  ]" lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/app/runner.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "support/temp_assets.h"
#include "vehicles/simcar/car_controller.h"
#include "vehicles/simcar/drivetrain.h"
#include "vehicles/simcar/wheel.h"

using namespace platform;
using simcar::CarController;
using simcar::Drivetrain;
using simcar::Wheel;

namespace {

constexpr float kStep = 0.02f;
constexpr float kG = 9.81f;

class Coupe : public ::testing::Test {
 public:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    Physics::resetSettings();
    engine.timeSettings().fixedDeltaTime = kStep;
    engine.addSystem(std::make_unique<PhysicsWorld>());
    input = &engine.addSystem(std::make_unique<InputSystem>());
    engine.scenes().setSource(std::make_unique<FileSceneSource>(SKIDLINE_ASSETS_DIR));
    std::string error;
    ASSERT_TRUE(loadSceneText(engine, R"({"objects": [
      {"id": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10000, 1, 10000], "friction": 1}]},
      {"prefab": "prefabs/sim_car.json", "id": "car", "position": [0, 0.05, 0]}]})",
                              error))
        << error;
    car = engine.findObjectOfType<CarController>();
    ASSERT_NE(car, nullptr);
    body = car->getComponent<RigidBody>();
    drive = car->getComponent<Drivetrain>();
    step(50);  // settle
  }
  void TearDown() override { Physics::resetSettings(); }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.runFrame(kStep);
  }
  float kph() const { return body->velocity().magnitude() * 3.6f; }
  Vec3 position() const { return car->transform().position(); }

  // Steers round a circle of radius R about `centre`, turning right, by pure pursuit, and holds
  // `speed` (m/s) with the throttle; the controller's keys stay off.
  void followCircle(Vec3 centre, float R, float speed, bool throttleOn = true) {
    const Vec3 p = position(), f = car->transform().forward(), r = car->transform().right();
    const float psi = std::atan2(p.z - centre.z, p.x - centre.x);
    const float look = 8.0f;
    const float ahead = psi - look / R;
    const Vec3 target = centre + Vec3(R * std::cos(ahead), 0, R * std::sin(ahead));
    const Vec3 d = target - p;
    const float alpha = std::atan2(dot(d, r), dot(d, f));
    const float delta = std::atan(2 * 2.62f * std::sin(alpha) / look) * 57.29578f;
    for (auto& w : car->wheels) {
      w->steering = std::clamp(delta / 30.0f, -1.0f, 1.0f);
      w->brake = 0;
      w->handbrake = 0;
    }
    const float v = dot(body->velocity(), f);
    const float t = throttleOn ? std::clamp((speed - v) * 0.8f + 0.25f, 0.0f, 1.0f) : 0.0f;
    drive->throttle = t;
    drive->throttleInput = t;
  }

  Engine engine;
  InputSystem* input = nullptr;
  CarController* car = nullptr;
  RigidBody* body = nullptr;
  Drivetrain* drive = nullptr;
};

// From rest to 100 km/h with the automatic, then straight onto the brake (the brake building up as a
// driver's foot does), in manual mode if asked, until the car stands; returns the distance.
float brakeFromHundred(Coupe& t, bool manual) {
  const char* how = manual ? "in manual" : "with the automatic";
  t.input->setKey(KeyCode::UpArrow, true);
  float time = 0;
  while (t.kph() < 100 && time < 20) {
    t.step();
    time += kStep;
  }
  std::printf("[ figures  ] 0-100 km/h in %.2f s (gear %d at %.0f rev/min)\n", time, t.drive->gear - 1, t.drive->rpm);
  EXPECT_LE(time, 6.0f);
  t.drive->automatic = !manual;
  t.input->setKey(KeyCode::UpArrow, false);
  t.input->setKey(KeyCode::DownArrow, true);
  const Vec3 start = t.position();
  const Vec3 heading = t.car->transform().forward();
  const float startKph = t.kph();
  int n = 0;
  while (dot(t.body->velocity(), heading) > 0.05f && n < 1000) {
    t.step();
    ++n;
  }
  const float distance = (t.position() - start).magnitude();
  std::printf("[ figures  ] braking %s from %.1f km/h to a stop: %.1f m in %.2f s\n", how, startKph, distance, n * kStep);
  EXPECT_GT(distance, 10.0f);  // a real stop from speed, not one that was already over
  EXPECT_GT(t.car->transform().up().y, 0.99f);
  EXPECT_LT(std::fabs(dot(t.position() - start, t.car->transform().right())), 2.0f);  // and straight
  return distance;
}

}  // namespace

TEST_F(Coupe, AcceleratesToHundredQuicklyAndStopsShort) {
  // The automatic shifts up under braking and, once the engine reads idle, toggles into reverse
  // (around 50 km/h here): the Down key then drives backwards instead of braking, so the last part
  // of the stop is on the rear tyres alone.
  EXPECT_LE(brakeFromHundred(*this, false), 40.0f);
}

TEST_F(Coupe, StopsFromHundredWithinFortyMetresInManual) {
  // The same stop with the gearbox left in its gear: all four tyres brake to the end.
  EXPECT_LE(brakeFromHundred(*this, true), 40.0f);
}

TEST_F(Coupe, TopSpeedFlatOut) {
  input->setKey(KeyCode::UpArrow, true);
  float top = 0;
  for (int i = 0; i < 60 * 50; ++i) {
    step();
    top = std::max(top, kph());
  }
  std::printf("[ figures  ] top speed %.1f km/h after a minute flat out (gear %d at %.0f rev/min)\n", top, drive->gear - 1,
              drive->rpm);
  EXPECT_GT(top, 200);
  EXPECT_LT(top, 320);
  EXPECT_GT(car->transform().up().y, 0.99f);
}

TEST_F(Coupe, HoldsAFortyMetreCircleAboveNineTenthsOfAGAndSurvivesLiftingOff) {
  car->setEnabled(false);  // the test steers and drives by itself
  const Vec3 centre(40, 0, 0);
  const float R = 40;
  float speed = 10, best = 0;
  float heldFor = 0;
  for (int i = 0; i < 120 * 50; ++i) {
    followCircle(centre, R, speed);
    step();
    Vec3 p = position();
    float r = std::hypot(p.x - centre.x, p.z - centre.z);
    float v = body->velocity().magnitude();
    if (std::fabs(r - R) < 1.5f) {
      heldFor += kStep;
      if (heldFor > 2) best = std::max(best, v * v / r);
    } else {
      heldFor = 0;
    }
    if (i > 500) speed += 0.1f * kStep;  // a slow ramp: 0.1 m/s every second
    if (std::fabs(r - R) > 6) break;
  }
  std::printf("[ figures  ] 40 m circle: %.2f g steady (%.1f km/h)\n", best / kG, std::sqrt(best * R) * 3.6f);
  EXPECT_GE(best / kG, 0.9f);

  // Lift off at 90 % of the limit speed once settled there: the car stays on the circle.
  const float fast = 0.9f * std::sqrt(best * R);
  for (int i = 0; i < 30 * 50; ++i) {
    followCircle(centre, R, std::min(fast, 10 + i * 0.02f));
    step();
  }
  Vec3 p = position();
  ASSERT_LT(std::fabs(std::hypot(p.x - centre.x, p.z - centre.z) - R), 2.0f);
  float worst = 0, maxDrift = 0;
  for (int i = 0; i < 3 * 50; ++i) {
    followCircle(centre, R, fast, false);
    step();
    p = position();
    worst = std::max(worst, std::fabs(std::hypot(p.x - centre.x, p.z - centre.z) - R));
    Vec3 v = body->velocity();
    float drift = std::fabs(std::atan2(dot(v, car->transform().right()), dot(v, car->transform().forward())));
    maxDrift = std::max(maxDrift, drift * 57.29578f);
  }
  std::printf(
      "[ figures  ] lift-off at %.1f km/h on the 40 m circle: %.2f m off the line at worst, drift angle %.1f deg at most\n",
      fast * 3.6f, worst, maxDrift);
  EXPECT_LT(worst, 4.0f);
  EXPECT_LT(maxDrift, 20.0f);
  EXPECT_GT(car->transform().up().y, 0.95f);
}

TEST(CoupeRun, TenMinutesOfMixedDrivingByAnInputScriptStayFinite) {
  testsupport::TempAssets files;
  // A minute-long lap of keys, repeated ten times: launch, steer both ways, handbrake turns,
  // manual shifts, braking into reverse and out again.
  std::string events = "[";
  auto key = [&](long frame, const char* k, bool down) {
    events += (events.size() > 1 ? ",\n" : "") + std::string("{\"frame\": ") + std::to_string(frame) + ", \"key\": \"" + k +
              "\", \"down\": " + (down ? "true" : "false") + "}";
  };
  const long lap = 60 * 60;
  for (int l = 0; l < 10; ++l) {
    long f = l * lap;
    key(f + 10, "up", true);
    key(f + 400, "right", true);
    key(f + 700, "right", false);
    key(f + 800, "left", true);
    key(f + 1000, "space", true);
    key(f + 1100, "space", false);
    key(f + 1300, "left", false);
    key(f + 1400, "left shift", true);
    key(f + 1700, "left shift", false);
    key(f + 1800, "up", false);
    key(f + 1800, "down", true);
    key(f + 2300, "down", false);
    key(f + 2400, "down", true);  // in reverse now: drives backwards
    key(f + 2700, "down", false);
    key(f + 2800, "a", true);
    key(f + 2801, "a", false);
    key(f + 2900, "up", true);
    key(f + 3300, "z", true);
    key(f + 3301, "z", false);
    key(f + 3500, "up", false);
  }
  events += "]";
  files.write("script.json", events);
  std::vector<std::string> args{"skidline",      "--headless",
                                "--assets",      SKIDLINE_ASSETS_DIR,
                                "--prefs",       files.path("prefs.json"),
                                "--scene",       std::string(SKIDLINE_ASSETS_DIR) + "/scenes/simcar_track.json",
                                "--frames",      std::to_string(10 * lap),
                                "--input",       files.path("script.json"),
                                "--dump",        files.path("dump.json"),
                                "--dump-fields", "SimCar,SimCar/WheelFL,SimCar/WheelFR,SimCar/WheelRL,SimCar/WheelRR"};
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  ASSERT_EQ(runMain(static_cast<int>(argv.size()), argv.data()), 0);
  std::ifstream in(files.path("dump.json"));
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json d = nlohmann::json::parse(text.str());
  EXPECT_EQ(d["frame"], 10 * lap);
  int numbers = 0, bad = 0;
  std::function<void(const nlohmann::json&)> scan = [&](const nlohmann::json& j) {
    if (j.is_number()) ++numbers;
    if (j.is_null()) ++bad;
    if (j.is_structured())
      for (auto& e : j) scan(e);
  };
  for (auto& [path, components] : d["fields"].items())
    for (auto& [type, fields] : components.items())
      for (auto& [name, value] : fields.items())
        if (name != "model" && name != "skid" && name != "centerOfMass" && name != "drivetrain" && name != "body") {
          scan(value);
          if (value.is_null()) ADD_FAILURE() << path << " " << type << "." << name << " is not a number";
        }
  EXPECT_GT(numbers, 100);
  EXPECT_EQ(bad, 0);
  for (auto& o : d["objects"])
    if (o["path"] == "SimCar") {
      std::printf("[ figures  ] after 10 minutes the car is at (%s)\n", o["position"].dump().c_str());
      // Still on the track, inside its walls.
      ASSERT_TRUE(o["position"][1].is_number());
      EXPECT_GT(o["position"][1].get<double>(), -1.0);
      EXPECT_LT(std::fabs(o["position"][0].get<double>()), 200.0);
      EXPECT_LT(std::fabs(o["position"][2].get<double>()), 200.0);
    }
  for (auto& e : d["log"]) EXPECT_NE(e["channel"], "error") << e["text"];
}
