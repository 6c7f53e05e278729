// The authored arcade car on flat ground, physics only: acceleration and the speed cap, a full-lock
// circle without rolling over, reversing, and eight AI cars racing the authored course.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/input/input_system.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "vehicles/arcade/ai_route.h"
#include "vehicles/arcade/car_controller.h"
#include "vehicles/arcade/driver_input.h"

using namespace platform;
using Vehicles::Car::AIRoute;
using Vehicles::Car::CarController;

namespace {

// Serves as both the fixed step and the frame length, so 50 steps are one second.
constexpr float kStep = 0.02f;

// A file that cannot be opened gives an empty string without an error here; the failure then
// appears when the text is loaded as a scene.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A physics-only engine (no renderer, no audio device) reading the committed assets.
class ArcadeDrive : public ::testing::Test {
 public:
  // Physics settings are shared by the whole process, so they are reset before and after each
  // test. The scene source is set here because the car scenes name prefabs that are read from the
  // assets folder.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    setCurrentRunOptions(RunOptions{});
    Physics::resetSettings();
    engine.timeSettings().fixedDeltaTime = kStep;
    engine.addSystem(std::make_unique<PhysicsWorld>());
    input = &engine.addSystem(std::make_unique<InputSystem>());
    engine.scenes().setSource(std::make_unique<FileSceneSource>(SKIDLINE_ASSETS_DIR));
  }
  void TearDown() override { Physics::resetSettings(); }

  // A failed ASSERT leaves just this helper, not the test that called it; the test runs on and its
  // later checks report the missing objects.
  void load(const std::string& text) {
    std::string error;
    ASSERT_TRUE(loadSceneText(engine, text, error)) << error;
  }
  // Flat ground and one player car with a driver component, heading +z.
  CarController& playerCar() {
    // The slab is 1 m thick with its centre at -0.5, which puts its top at height 0. The driver
    // component added to the prefab turns the input axes into Move calls.
    load(R"({"objects": [
      {"id": "ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [2000, 1, 2000], "friction": 1}]},
      {"prefab": "prefabs/arcade_car.json", "id": "car", "position": [0, 0.3, 0],
       "components": [{"type": "Vehicles.Car.CarUserControl"}]}]})");
    CarController* c = engine.findObjectOfType<CarController>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) engine.runFrame(kStep);
  }
  static float kph(const CarController& c) { return c.getComponent<RigidBody>()->velocity().magnitude() * 3.6f; }
  // Speed along the nose, negative when rolling backwards, where kph gives the plain length of the
  // velocity.
  static float forwardKph(const CarController& c) {
    return dot(c.getComponent<RigidBody>()->velocity(), c.transform().forward()) * 3.6f;
  }
  // Yaw in degrees: 0 along +z, 90 along +x, within -180..180. Differences between two readings
  // have to be wrapped by the caller.
  static float heading(const CarController& c) {
    Vec3 f = c.transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }

  Engine engine;
  // Owned by the engine; valid after SetUp.
  InputSystem* input = nullptr;
};

}  // namespace

TEST_F(ArcadeDrive, WheelsAndRaysFindAKilometreWideGround) {
  CarController& car = playerCar();  // on a 2 km slab, where Bullet's default ray test misses
  step(50);
  for (const auto& w : car.m_WheelColliders) {
    WheelHit hit;
    EXPECT_TRUE(w->getGroundHit(hit)) << w->name();
  }
  RaycastHit hit;
  // The ray starts 5 m above the slab's top and far from its centre, so a hit has to lie at height
  // 0 and distance 5.
  ASSERT_TRUE(Physics::raycast({300, 5, -200}, Vec3::down(), hit, 10));
  EXPECT_NEAR(hit.point.y, 0, 1e-3f);
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
}

TEST_F(ArcadeDrive, FullThrottleReachesHundredWithinEightSecondsAndHoldsTheCap) {
  CarController& car = playerCar();
  step(50);  // settle
  input->setAxisOverride("Vertical", 1);
  float t = 0;
  // The time limit ends the loop when 100 km/h is not reached, and the check on t then fails.
  while (kph(car) < 100 && t < 15) {
    step();
    t += kStep;
  }
  std::printf("[ figures  ] 0-100 km/h in %.2f s\n", t);
  EXPECT_LT(t, 8);
  float highest = 0;
  // Twenty more seconds at full throttle. The highest speed is tracked so that a brief overshoot
  // of the cap counts too, not just the final speed.
  for (int i = 0; i < 1000; ++i) {
    step();
    highest = std::max(highest, kph(car));
  }
  std::printf("[ figures  ] top speed %.2f km/h (cap %.0f), %.1f m off the line after %.0f m\n", kph(car), car.MaxSpeed(),
              car.transform().position().x, car.transform().position().z);
  // The cap trims the speed before the step; the step's own push adds under 1 km/h on top.
  EXPECT_LE(highest, car.MaxSpeed() + 1) << "the cap holds";
  EXPECT_GT(kph(car), car.MaxSpeed() - 3) << "and is reached";
  EXPECT_GT(car.transform().up().y, 0.99f);
  EXPECT_LT(std::fabs(car.transform().position().x), 8) << "runs straight: within half a degree over 800 m";
}

TEST_F(ArcadeDrive, FullLockAtThirtyTurnsAFullCircleWithoutRollingOver) {
  CarController& car = playerCar();
  step(50);
  // Hold 30 km/h with the throttle, then turn at full lock.
  auto holdThirty = [&] { input->setAxisOverride("Vertical", std::clamp((30 - kph(car)) * 0.2f, -1.0f, 1.0f)); };
  // The throttle is proportional to the missing speed: full at 5 km/h or more below 30, 0.2 at 1
  // km/h below, and negative above it.
  while (kph(car) < 30 && engine.time().time < 10) {
    holdThirty();
    step();
  }
  input->setAxisOverride("Horizontal", 1);
  float turned = 0, lowestUp = 1, last = heading(car);
  Vec3 start = car.transform().position();
  float farthest = 0;
  int steps = 0;
  // Ends after a full turn or after 30 s.
  while (turned < 360 && steps < 1500) {
    holdThirty();
    step();
    ++steps;
    float h = heading(car);
    float d = h - last;
    // Crossing south makes the heading jump, say from 179 to -179. The difference of -358 becomes
    // 2 degrees, so the sum keeps growing instead of falling back by a full turn.
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    turned += d;
    last = h;
    lowestUp = std::min(lowestUp, car.transform().up().y);
    // On a circle, the greatest distance from the starting point is its diameter.
    farthest = std::max(farthest, (car.transform().position() - start).magnitude());
  }
  std::printf("[ figures  ] full circle at 30 km/h in %.2f s, diameter about %.1f m, lowest up.y %.3f\n", steps * kStep, farthest,
              lowestUp);
  EXPECT_GE(turned, 360);
  EXPECT_GT(lowestUp, 0.9f) << "no roll-over, hardly any lean";
}

TEST_F(ArcadeDrive, StickBackAtRestReverses) {
  CarController& car = playerCar();
  step(50);
  input->setAxisOverride("Vertical", -1);
  step(150);
  EXPECT_LT(forwardKph(car), -5) << "moving backwards";
  EXPECT_GT(car.transform().up().y, 0.99f);
}

TEST_F(ArcadeDrive, HandbrakeSlideIsCaughtByLettingGo) {
  CarController& car = playerCar();
  step(50);
  input->setAxisOverride("Vertical", 1);
  while (kph(car) < 60 && engine.time().time < 10) step();
  // Hand over from the driver component to direct Move calls for the handbrake turn.
  car.getComponent<Vehicles::Car::CarUserControl>()->setEnabled(false);
  float yawRate = 0;
  // The handbrake is held for 0.8 s with part steering to the right, and the highest yaw rate
  // shows whether the tail came round.
  for (int i = 0; i < 40; ++i) {
    car.Move(0.6f, 0, 0, 1);
    step();
    yawRate = std::max(yawRate, std::fabs(car.getComponent<RigidBody>()->angularVelocity().y));
  }
  // Five seconds with straight wheels. The positive footbrake value clamps to no braking, the way
  // a forward stick does, and rolling forward above 5 mph clears the handbrake torque.
  for (int i = 0; i < 250; ++i) {
    car.Move(0, 0.3f, 0.3f, 0);
    step();
  }
  Vec3 v = car.getComponent<RigidBody>()->velocity();
  // Rounding can lift the dot product of two unit vectors slightly above 1, where acos gives NaN,
  // so it is clamped first.
  float slip = std::acos(std::clamp(dot(v.normalized(), car.transform().forward()), -1.0f, 1.0f)) * 57.29578f;
  std::printf("[ figures  ] handbrake at 60 km/h: peak yaw rate %.2f rad/s; 5 s later %.1f km/h, %.1f deg off the nose\n",
              yawRate, kph(car), slip);
  EXPECT_GT(yawRate, 0.8f) << "the tail steps out";
  EXPECT_GT(car.transform().up().y, 0.99f);
  EXPECT_LT(slip, 10) << "the slide is caught";
  // The slip angle ignores speed, so this also rules out a car that has nearly stopped.
  EXPECT_GT(forwardKph(car), 10) << "driving on, not spun round";
}

TEST_F(ArcadeDrive, EightAICarsLapTheCourse) {
  // Ten simulated minutes; the run takes a few seconds of physics only.
  load(readFile(std::string(SKIDLINE_ASSETS_DIR) + "/scenes/arcade_course.json"));
  std::vector<AIRoute*> routes = engine.findObjectsOfType<AIRoute>();
  // Must stop the test here on a mismatch, as the loops below expect a route for each car.
  ASSERT_EQ(routes.size(), 8u);
  std::vector<float> stuckFor(routes.size(), 0), longestStuck(routes.size(), 0);
  bool finite = true;
  const int steps = static_cast<int>(600 / kStep);
  for (int s = 0; s < steps; ++s) {
    step();
    for (size_t i = 0; i < routes.size(); ++i) {
      RigidBody* body = routes[i]->getComponent<RigidBody>();
      Vec3 v = body->velocity();
      finite = finite && v.isFinite() && routes[i]->transform().position().isFinite();
      // Counts the time spent below 1 m/s in one stretch; a single faster step sets it back to 0.
      stuckFor[i] = v.magnitude() < 1 ? stuckFor[i] + kStep : 0;
      // The first five seconds are left out because the cars start from rest. A car still standing
      // after that is charged from the beginning of its stop.
      if (s * kStep > 5) longestStuck[i] = std::max(longestStuck[i], stuckFor[i]);
    }
  }
  EXPECT_TRUE(finite) << "no NaN";
  for (size_t i = 0; i < routes.size(); ++i) {
    const AIRoute& r = *routes[i];
    std::string times;
    // Stays at this large value when no lap was finished; it is printed but not checked.
    float best = 1e9f;
    for (float t : r.lapTimes()) {
      char buf[16];
      std::snprintf(buf, sizeof buf, " %.1f", t);
      times += buf;
      best = std::min(best, t);
    }
    std::printf("[ figures  ] %s: %d laps of %.0f m, best %.1f s, longest stop %.1f s; laps:%s\n", r.gameObject().name().c_str(),
                r.laps(), r.length(), best, longestStuck[i], times.c_str());
    EXPECT_GE(r.laps(), 3) << r.gameObject().name();
    EXPECT_LE(longestStuck[i], 5) << r.gameObject().name();
    // An up.y of 0.5 is a lean of 60 degrees, so this accepts a car that tilts but not one on its
    // side or roof.
    EXPECT_GT(r.transform().up().y, 0.5f) << r.gameObject().name() << " on its wheels";
  }
}

namespace {

// A 10 % slope rising towards +z with four cars side by side on it: braked (handbrake) and parked
// (no input), each facing uphill and downhill.
struct SlopeCar {
  const char* name;
  float yaw;
  float handbrake;
  // Filled by placeOnSlope once the scene is loaded.
  CarController* car = nullptr;
};

// Writes a scene with the tilted ground and one car per entry, loads it, and stores the
// controllers in the entries. The cars have no driver component, so the test has to call Move
// itself.
void placeOnSlope(ArcadeDrive& d, std::vector<SlopeCar>& cars) {
  // A rise of 0.1 is about 5.7 degrees. The pitch is negative because a positive turn about x
  // would lower the +z side.
  const float pitch = -std::atan(0.1f) * 57.29578f;
  std::string text = R"({"objects": [{"id": "ground", "position": [0, -0.5, 0], "rotation": [)" + std::to_string(pitch) +
                     R"(, 0, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 400], "friction": 1}]})";
  // Four cars stand 20 m apart at x = -30, -10, 10 and 30. A car turned by 180 degrees needs the
  // opposite pitch, since its nose has to point down the same slope.
  for (size_t i = 0; i < cars.size(); ++i)
    text += R"(, {"prefab": "prefabs/arcade_car.json", "id": "car)" + std::to_string(i) + R"(", "position": [)" +
            std::to_string(-30.0f + 20.0f * i) + R"(, 0.35, 0], "rotation": [)" +
            std::to_string(cars[i].yaw == 0 ? pitch : -pitch) + ", " + std::to_string(cars[i].yaw) + ", 0]}";
  d.load(text + "]}");
  std::vector<CarController*> found = d.engine.findObjectsOfType<CarController>();
  ASSERT_EQ(found.size(), cars.size());
  // Pairs by position, so the search has to return the cars in the order they were written to the
  // scene, or the facing and handbrake of an entry would describe another car.
  for (size_t i = 0; i < cars.size(); ++i) cars[i].car = found[i];
}

}  // namespace

TEST_F(ArcadeDrive, CoastingFromFiftySixStopsWithinAHundredAndFiftyMetres) {
  CarController& car = playerCar();
  step(50);
  input->setAxisOverride("Vertical", 1);
  while (kph(car) < 56 && engine.time().time < 20) step();
  input->setAxisOverride("Vertical", 0);
  Vec3 from = car.transform().position();
  float t = 0;
  // The end is set at 0.5 km/h because rolling speed may fade without reaching exactly 0; the time
  // limit guards against a car that keeps rolling.
  while (kph(car) > 0.5f && t < 120) {
    step();
    t += kStep;
  }
  float coast = (car.transform().position() - from).magnitude();
  std::printf("[ figures  ] coast-down from 56 km/h: %.1f m in %.1f s\n", coast, t);
  EXPECT_GE(coast, 60);
  EXPECT_LE(coast, 150);
}

TEST_F(ArcadeDrive, BrakedOrParkedOnATenPercentSlopeTheCarHolds) {
  // With a handbrake of 0 no pedal is pressed at all, so the parked cars have to hold without
  // brake input.
  std::vector<SlopeCar> cars = {{"braked, facing uphill", 0, 1},
                                {"braked, facing downhill", 180, 1},
                                {"parked, facing uphill", 0, 0},
                                {"parked, facing downhill", 180, 0}};
  placeOnSlope(*this, cars);
  auto drive = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      for (SlopeCar& c : cars) c.car->Move(0, 0, 0, c.handbrake);
      step();
    }
  };
  // Two seconds for the springs to come to rest, so that their sinking is not measured as creep.
  drive(100);  // settle on the springs
  std::vector<Vec3> from;
  for (SlopeCar& c : cars) from.push_back(c.car->transform().position());
  drive(500);  // ten seconds
  for (size_t i = 0; i < cars.size(); ++i) {
    float creep = (cars[i].car->transform().position() - from[i]).magnitude();
    std::printf("[ figures  ] %s on a 10%% slope: %.2f cm in 10 s\n", cars[i].name, creep * 100);
    // Ten seconds may move a car by less than one centimetre.
    EXPECT_LT(creep, 0.01f) << cars[i].name;
  }
}

TEST_F(ArcadeDrive, HalfSecondSteeringTapAtFiftyFiveTurnsFifteenToTwentyFiveDegrees) {
  // A player's tap on the steering key: the key's axis ramps in and out, the throttle holds 55 km/h.
  input->loadSettings(std::string(SKIDLINE_ASSETS_DIR) + "/input.json");  // the game's steering keys
  CarController& car = playerCar();
  step(50);
  // Proportional as in the circle test: full throttle from 5 km/h below 55, braking above it.
  auto holdSpeed = [&] { input->setAxisOverride("Vertical", std::clamp((55 - kph(car)) * 0.2f, -1.0f, 1.0f)); };
  while (kph(car) < 55 && engine.time().time < 20) {
    holdSpeed();
    step();
  }
  for (int i = 0; i < 100; ++i) {  // settle at the speed, running straight
    holdSpeed();
    step();
  }
  float from = heading(car);
  // Pressed as a key and not set as an axis override, so the ramp from the input settings is part
  // of what is measured.
  input->setKey(KeyCode::RightArrow, true);
  for (int i = 0; i < 25; ++i) {
    holdSpeed();
    step();
  }
  input->setKey(KeyCode::RightArrow, false);
  // Three seconds after release let the axis return to zero and the car run straight again before
  // the heading is read.
  for (int i = 0; i < 150; ++i) {
    holdSpeed();
    step();
  }
  float turned = heading(car) - from;
  // Both headings lie within -180..180, so their difference needs at most one wrap.
  if (turned > 180) turned -= 360;
  if (turned < -180) turned += 360;
  std::printf("[ figures  ] 0.5 s steering tap at 55 km/h: heading changed %.1f deg\n", turned);
  EXPECT_GE(turned, 15);
  EXPECT_LE(turned, 25);
}
