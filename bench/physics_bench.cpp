// Wheel-collider cars on the physics world: 20 cars (4 wheels each) on a height-field ground with
// 200 static boxes beside their way, 600 fixed steps of 0.02 s. Reports steps per second, the multiple of real
// time, heap allocations per step in steady state, and the cost per wheel per step as a ratio to
// Bullet's own raycast vehicle driving the same cars in the same run. The anchor stands on static
// rigid bodies (Bullet's vehicle ray caster sees only rigid bodies), and the run fails unless the
// wheels of both kinds of car touch the ground and the cars move.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/measurement.h"
#include "platform/core/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"

namespace {

using namespace platform;

constexpr int kCars = 20;
constexpr int kBoxes = 200;
constexpr int kSteps = 600;
constexpr float kStep = 0.02f;
constexpr int kGrid = 385;  // 1.5 km across: the cars never reach an edge
constexpr float kCell = 4;
constexpr float kCarMass = 1000;
constexpr float kSpring = 35000, kDamper = 4500, kTravel = 0.3f, kRadius = 0.35f;
const Vec3 kWheelSpots[4] = {{-0.8f, 0.2f, 1.3f}, {0.8f, 0.2f, 1.3f}, {-0.8f, 0.2f, -1.3f}, {0.8f, 0.2f, -1.3f}};

std::vector<std::vector<float>> terrainHeights() {
  std::vector<std::vector<float>> h(kGrid, std::vector<float>(kGrid));
  for (int r = 0; r < kGrid; ++r)
    for (int c = 0; c < kGrid; ++c) h[r][c] = 0.4f * std::sin(c * 0.35f) + 0.3f * std::cos(r * 0.27f);
  return h;
}
float terrainSize() { return (kGrid - 1) * kCell; }

// The cars drive side by side in lanes 10 m apart towards +z; they weave gently about their
// heading and never reach each other, the boxes or the edge of the field, so both fleets do the
// same work: wheels on the ground, no crashes.
Vec3 carStart(int i) { return {-100.0f + 10.0f * i, 2.0f, -80}; }
// Static clutter for the broad phase, behind the start, off the cars' way.
Vec3 boxSpot(int i) { return {-100.0f + 10.0f * (i % 20), 1.5f, -200.0f + 7.0f * (i / 20)}; }
// The drive, the same for both fleets at every step: full torque, then cruising; the steer weaves
// by a few degrees about straight ahead (degrees, positive right).
float driveTorque(int step) { return step < 300 ? 250.0f : 80.0f; }
float driveSteer(int step) { return 1.5f * std::cos(step * 0.01f); }

// ------------------------------------------------------------------ the game's wheel colliders

struct GameCars {
  Engine engine;
  PhysicsWorld& world;
  std::vector<WheelCollider*> wheels;
  GameCars() : world(engine.addSystem(std::make_unique<PhysicsWorld>())) {
    engine.timeSettings().fixedDeltaTime = kStep;
    float half = terrainSize() / 2;
    Object& ground = engine.createObject("Ground");
    ground.transform().setPosition({-half, 0, -half});
    ground.addComponent<MeshCollider>().setMesh(MeshShape::heightField(terrainHeights(), kCell));
    for (int i = 0; i < kBoxes; ++i) {
      Object& b = engine.createObject("Box");
      b.transform().setPosition(boxSpot(i));
      b.addComponent<BoxCollider>().setSize({2, 3, 2});
    }
    for (int i = 0; i < kCars; ++i) {
      Object& car = engine.createObject("Car");
      car.transform().setPosition(carStart(i));
      auto& box = car.addComponent<BoxCollider>();
      box.setSize({1.8f, 0.5f, 4});
      box.setCenter({0, 0.45f, 0});
      auto& body = car.addComponent<RigidBody>();
      body.setMass(kCarMass);
      body.setCenterOfMass({0, 0.1f, 0});
      for (int k = 0; k < 4; ++k) {
        Object& w = engine.createObject("Wheel");
        w.transform().setParent(&car.transform(), false);
        w.transform().setLocalPosition(kWheelSpots[k]);
        auto& wc = w.addComponent<WheelCollider>();
        wc.radius = kRadius;
        wc.suspensionDistance = kTravel;
        wc.setSuspensionSpring({kSpring, kDamper, 0.5f});
        wheels.push_back(&wc);
      }
      bodies.push_back(&body);
    }
  }
  std::vector<RigidBody*> bodies;
  double wheelsOnGround() const {
    int on = 0;
    WheelHit hit;
    for (WheelCollider* w : wheels) on += w->getGroundHit(hit) ? 1 : 0;
    return static_cast<double>(on) / static_cast<double>(wheels.size());
  }
  double meanSpeed() const {
    double sum = 0;
    for (RigidBody* b : bodies) sum += b->velocity().magnitude();
    return sum / kCars;
  }
  void drive(int step) {
    float torque = driveTorque(step);
    float steer = driveSteer(step);
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->setMotorTorque(torque);
      if (i % 4 < 2) wheels[i]->setSteerAngle(steer);
    }
  }
};

// ------------------------------------------------------------------ Bullet's raycast vehicle

struct BulletCars {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<float> heights;
  std::unique_ptr<btHeightfieldTerrainShape> terrain;
  btBoxShape boxShape{btVector3(1, 1.5f, 1)};
  btBoxShape chassisBox{btVector3(0.9f, 0.25f, 2)};
  std::vector<std::unique_ptr<btRigidBody>> statics;
  std::vector<std::unique_ptr<btCompoundShape>> chassisShapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  btDefaultVehicleRaycaster raycaster{&world};
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  BulletCars() {
    world.setGravity(btVector3(0, -9.81f, 0));
    // As the game's world: static objects update their bounds when they move, not every step.
    world.setForceUpdateAllAabbs(false);
    auto h = terrainHeights();
    float lo = 1e9f, hi = -1e9f;
    for (auto& row : h)
      for (float v : row) {
        heights.push_back(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    terrain = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights.data(), lo, hi, 1, false);
    terrain->setLocalScaling(btVector3(kCell, 1, kCell));
    addStatic(terrain.get(), btVector3(0, 0.5f * (lo + hi), 0));
    for (int i = 0; i < kBoxes; ++i) {
      Vec3 p = boxSpot(i);
      addStatic(&boxShape, btVector3(p.x, p.y, p.z));
    }
    float half = terrainSize() / 2;
    for (int i = 0; i < kCars; ++i) {
      auto shape = std::make_unique<btCompoundShape>();
      shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.35f, 0)), &chassisBox);
      btVector3 inertia;
      shape->calculateLocalInertia(kCarMass, inertia);
      Vec3 p = carStart(i);
      btTransform start(btQuaternion::getIdentity(), btVector3(p.x, p.y + 0.1f, p.z));
      auto body = std::make_unique<btRigidBody>(kCarMass, nullptr, shape.get(), inertia);
      body->setWorldTransform(start);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      btRaycastVehicle::btVehicleTuning tuning;
      tuning.m_suspensionStiffness = kSpring / kCarMass;
      tuning.m_suspensionDamping = kDamper / kCarMass;
      tuning.m_suspensionCompression = kDamper / kCarMass;
      tuning.m_maxSuspensionTravelCm = kTravel * 100;
      tuning.m_maxSuspensionForce = 1e6f;
      tuning.m_frictionSlip = 1;
      auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
      v->setCoordinateSystem(0, 1, 2);
      for (int k = 0; k < 4; ++k) {
        Vec3 s = kWheelSpots[k];
        v->addWheel(btVector3(s.x, s.y - 0.1f, s.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), kTravel, kRadius, tuning, k < 2);
      }
      world.addAction(v.get());
      chassisShapes.push_back(std::move(shape));
      bodies.push_back(std::move(body));
      vehicles.push_back(std::move(v));
    }
    (void)half;
  }
  ~BulletCars() {
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    for (auto& s : statics) world.removeRigidBody(s.get());
  }
  // A static rigid body: a bare collision object would be invisible to the vehicle ray caster.
  void addStatic(btCollisionShape* shape, btVector3 at) {
    auto o = std::make_unique<btRigidBody>(0, nullptr, shape);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    world.addRigidBody(o.get());
    statics.push_back(std::move(o));
  }
  double wheelsOnGround() const {
    int on = 0;
    for (auto& v : vehicles)
      for (int k = 0; k < v->getNumWheels(); ++k) on += v->getWheelInfo(k).m_raycastInfo.m_isInContact ? 1 : 0;
    return static_cast<double>(on) / (kCars * 4);
  }
  double meanSpeed() const {
    double sum = 0;
    for (auto& b : bodies) sum += b->getLinearVelocity().length();
    return sum / kCars;
  }
  void drive(int step) {
    float force = driveTorque(step) / kRadius;  // btRaycastVehicle takes a force
    float steer = driveSteer(step) * 3.14159265f / 180;
    for (auto& v : vehicles)
      for (int k = 0; k < 4; ++k) {
        v->applyEngineForce(force, k);
        if (k < 2) v->setSteeringValue(steer, k);
      }
  }
};

// Both kinds of car must be doing real work, or the ratio means nothing.
bool checkDriving(const char* who, double onGround, double speed, benchmark::State& state) {
  if (onGround >= 0.9 && speed >= 2) return true;
  std::string why = std::string(who) + ": " + std::to_string(static_cast<int>(onGround * 100)) +
                    "% of wheels on the ground, mean speed " + std::to_string(speed) + " m/s";
  state.SkipWithError(why.c_str());
  return false;
}

// The two timed loops, kept out of line so that an instruction profile (callgrind) reports each
// side's cost as the inclusive cost of one function.
[[gnu::noinline]] void stepGameCars(GameCars& game, int firstStep) {
  for (int i = 0; i < kSteps; ++i) {
    game.drive(firstStep + i);
    game.world.fixedStep(kStep);
    game.world.afterFixedStep();
  }
}
[[gnu::noinline]] void stepBulletCars(BulletCars& bullet, int firstStep) {
  for (int i = 0; i < kSteps; ++i) {
    bullet.drive(firstStep + i);
    bullet.world.stepSimulation(kStep, 1, kStep);
  }
}

void BM_WheelCarsOnHeightField(benchmark::State& state) {
  double ours = 0, theirs = 0, frames = 0;
  double gameGround = 0, gameSpeed = 0, bulletGround = 0, bulletSpeed = 0;
  long allocations = 0, measuredSteps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<GameCars>();
    auto bullet = std::make_unique<BulletCars>();
    state.ResumeTiming();
    // Warm up: settle the cars and let every buffer reach its size.
    for (int i = 0; i < 100; ++i) {
      game->drive(i);
      game->engine.runFrame(kStep);
      bullet->drive(i);
      bullet->world.stepSimulation(kStep, 1, kStep);
    }
    long before = bench::allocationCount();
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; ++i) {
      game->drive(100 + i);
      game->engine.runFrame(kStep);
    }
    auto t1 = std::chrono::steady_clock::now();
    allocations += bench::allocationCount() - before;
    measuredSteps += kSteps;
    frames += bench::seconds(t0, t1);
    // Bullet's cars catch up with the game's, untimed, so both fleets are timed over the same steps.
    for (int i = 0; i < kSteps; ++i) {
      bullet->drive(100 + i);
      bullet->world.stepSimulation(kStep, 1, kStep);
    }
    // The physics step alone, against Bullet's raycast vehicles on the same scene.
    auto t2 = std::chrono::steady_clock::now();
    stepGameCars(*game, 100 + kSteps);
    auto t3 = std::chrono::steady_clock::now();
    stepBulletCars(*bullet, 100 + kSteps);
    auto t4 = std::chrono::steady_clock::now();
    ours += bench::seconds(t2, t3);
    theirs += bench::seconds(t3, t4);
    gameGround = game->wheelsOnGround();
    gameSpeed = game->meanSpeed();
    bulletGround = bullet->wheelsOnGround();
    bulletSpeed = bullet->meanSpeed();
    state.PauseTiming();
    game.reset();
    bullet.reset();
    state.ResumeTiming();
  }
  if (!checkDriving("wheel colliders", gameGround, gameSpeed, state) ||
      !checkDriving("btRaycastVehicle", bulletGround, bulletSpeed, state))
    return;
  state.counters["wheels_on_ground"] = gameGround;
  state.counters["bullet_wheels_on_ground"] = bulletGround;
  state.counters["mean_speed"] = gameSpeed;
  state.counters["bullet_mean_speed"] = bulletSpeed;
  double stepsPerSecond = measuredSteps / frames;
  state.counters["steps_per_s"] = stepsPerSecond;
  state.counters["x_realtime"] = stepsPerSecond * kStep;
  state.counters["allocs_per_step"] = static_cast<double>(allocations) / measuredSteps;
  state.counters["us_per_wheel_step"] = ours / measuredSteps / (kCars * 4) * 1e6;
  state.counters["bullet_us_per_wheel_step"] = theirs / measuredSteps / (kCars * 4) * 1e6;
  state.counters["cost_ratio_to_bullet"] = ours / theirs;
}
BENCHMARK(BM_WheelCarsOnHeightField)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
