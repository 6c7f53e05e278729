// The simulated car's controller and traction helper on a car floating with gravity off (no tyre
// force, the body keeps the velocity a test gives it), frame by frame at 50 frames a second.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/gui.h"
#include "simcar_fixture.h"
#include "support/ui_fixture.h"
#include "vehicles/simcar/car_controller.h"

using namespace platform;
using simcar::CarController;
using simcar::Drivetrain;
using simcar::TractionHelper;
using simcar_test::SimCar;
using simcar_test::SimcarScene;

namespace {

class Controls : public SimcarScene {
 public:
  void SetUp() override {
    SimcarScene::SetUp();
    car = makeCar({0, 50, 0});
    car.body->setUseGravity(false);
    car.body->setMaxAngularVelocity(50);
    car.drivetrain->setEnabled(false);  // the tests set its slip and gear by hand
    step();
  }
  void hold(KeyCode key, bool down = true) { input->setKey(key, down); }
  // Frames until the steering reaches `value` (at most `limit` frames).
  int framesUntilSteering(float value, int limit = 400) {
    int n = 0;
    while (std::fabs(ctl().steering - value) > 1e-6f && n < limit) {
      step();
      ++n;
    }
    return n;
  }
  CarController& ctl() { return *car.controller; }
  Drivetrain& drive() { return *car.drivetrain; }
  SimCar car;
};

}  // namespace

TEST_F(Controls, SteeringRatesGrowWithSpeedAndTheReturnIsPulledToCentre) {
  hold(KeyCode::RightArrow);
  EXPECT_EQ(framesUntilSteering(1), 60) << "1.2 s at standstill";
  hold(KeyCode::RightArrow, false);
  int back = framesUntilSteering(0);
  // The release rate 1/0.6 grows by 1 + 4 x steering: about 0.24 s from full lock.
  EXPECT_GE(back, 11);
  EXPECT_LE(back, 13);

  car.body->setVelocity({0, 0, 20});
  step();
  hold(KeyCode::RightArrow);
  int n = framesUntilSteering(1);
  EXPECT_NEAR(n * 0.02f, 3.2f, 0.03f) << "1.2 + 20 x 0.1 s at 20 m/s";
}

TEST_F(Controls, SteeringPullTargetsTheDirectionOfTravel) {
  // Sliding with the velocity 30 degrees to the right of the heading: the pull target is the
  // steering that points the front wheels (28 degrees at full lock) along the travel.
  car.body->setVelocity({10 * std::sin(0.5236f), 0, 10 * std::cos(0.5236f)});
  step();
  hold(KeyCode::RightArrow);
  step();
  // Moving toward the target (beyond full lock): the rate grows by 1 + 4 x (target - steering).
  const float rate = 1 / (1.2f + 10 * 0.1f);
  EXPECT_GT(ctl().steering, rate * 0.02f * 1.5f);
  // Below 1 m/s the target is 0.
  car.body->setVelocity({0.5f, 0, 0.5f});
  hold(KeyCode::RightArrow, false);
  framesUntilSteering(0);
  hold(KeyCode::RightArrow);
  step();
  EXPECT_NEAR(ctl().steering, 0.02f / (1.2f + 0.7071f * 0.1f), 1e-4f);
}

TEST_F(Controls, ThrottleTractionControlAndTheShiftKey) {
  hold(KeyCode::UpArrow);
  step(25);
  EXPECT_NEAR(ctl().throttle, 0.5f, 1e-4f) << "1 per second while the tyres grip";
  EXPECT_NEAR(ctl().throttleInput, 0.5f, 1e-4f);
  drive().slipRatio = 0.15f;
  step(10);
  EXPECT_NEAR(ctl().throttle, 0.5f - 10 * 0.02f / 0.5f, 1e-4f) << "traction control closes it at 2 per second";
  ctl().tractionControl = false;
  step(10);
  EXPECT_NEAR(ctl().throttle, 0.1f + 10 * 0.02f / 10, 1e-4f) << "without it, it opens at 0.1 per second";
  hold(KeyCode::UpArrow, false);
  hold(KeyCode::LeftShift);
  ctl().tractionControl = true;
  step(10);
  EXPECT_NEAR(ctl().throttle, 0.12f + 0.2f, 1e-4f) << "the shift key bypasses traction control";
  hold(KeyCode::LeftShift, false);
  drive().slipRatio = 0.25f;
  step();
  EXPECT_NEAR(ctl().throttle, 0.32f - 0.02f / 0.1f, 1e-4f) << "released fast while slipping";
}

TEST_F(Controls, BrakeWinsOverThrottleAndReverseSwapsThePedals) {
  hold(KeyCode::UpArrow);
  hold(KeyCode::DownArrow);
  step(10);
  EXPECT_EQ(ctl().throttle, 0.0f);
  EXPECT_NEAR(ctl().brake, 0.02f, 1e-6f) << "restarts from 0 each frame";
  hold(KeyCode::UpArrow, false);
  step(25);
  EXPECT_NEAR(ctl().brake, 0.52f, 1e-4f);
  EXPECT_NEAR(ctl().throttleInput, -0.5f, 1e-4f) << "the brake lowers the pedal demand";
  for (auto& w : ctl().wheels) EXPECT_EQ(w->brake, ctl().brake);
  hold(KeyCode::DownArrow, false);
  drive().gear = 0;  // reverse under the automatic: Down drives, Up brakes
  step();
  const float braked = ctl().brake;
  hold(KeyCode::DownArrow);
  step(5);
  EXPECT_NEAR(ctl().throttle, 0.1f, 1e-4f);
  EXPECT_EQ(ctl().brake, 0.0f);
  hold(KeyCode::DownArrow, false);
  hold(KeyCode::UpArrow);
  step();
  EXPECT_EQ(ctl().throttle, 0.0f);
  EXPECT_GT(ctl().brake, 0.0f);
  (void)braked;
}

TEST_F(Controls, HandbrakeAndManualShiftsCutTheThrottle) {
  hold(KeyCode::Space);
  step(25);
  EXPECT_NEAR(ctl().handbrake, 0.5f, 1e-4f);
  for (auto& w : ctl().wheels) EXPECT_EQ(w->handbrake, ctl().handbrake);
  hold(KeyCode::Space, false);
  hold(KeyCode::UpArrow);
  step(60);
  EXPECT_EQ(ctl().handbrake, 0.0f);
  EXPECT_NEAR(drive().throttle, 1, 1e-5f);
  drive().gear = 7;  // top gear: A changes nothing but still cuts the throttle
  hold(KeyCode::A);
  step();
  hold(KeyCode::A, false);
  EXPECT_EQ(drive().gear, 7);
  step();
  EXPECT_NEAR(drive().throttle, 0.02f / 0.8f, 1e-4f);
  step(19);
  EXPECT_NEAR(drive().throttle, 0.4f / 0.8f, 1e-3f) << "back linearly over 0.8 s";
  step(30);
  EXPECT_NEAR(drive().throttle, 1, 1e-5f);
  drive().gear = 0;
  hold(KeyCode::Z);
  step();
  EXPECT_EQ(drive().gear, 0);
  EXPECT_EQ(ctl().lastShiftTime, static_cast<float>(Time::time()));
}

TEST_F(Controls, TractionHelperLowersFrontGripWhileSteeringIntoTheSlide) {
  auto& helper = car.object->addComponent<TractionHelper>();
  helper.front = {Ref<simcar::Wheel>(car.wheels[0]), Ref<simcar::Wheel>(car.wheels[1])};
  step();
  EXPECT_EQ(helper.oldGrip, 1.0f);
  struct Case {
    Vec3 velocity;
    float yaw, steering, grip;
  };
  const Case cases[] = {
      {{5, 0, 10}, 12, 0.5f, 0},    // sliding right of the heading, steering right
      {{5, 0, 10}, 5, 0.5f, 0.5f},  // half at 5 rad/s
      {{5, 0, 10}, 5, -0.5f, 1},    // steering left: same signs
      {{0, 0, 10}, 5, 0.5f, 1},     // no drift angle
      {{-5, 0, 10}, -5, -0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    car.body->setVelocity(c.velocity);
    car.body->setAngularVelocity({0, c.yaw, 0});
    for (auto& w : helper.front) w->steering = c.steering;
    helper.onFrame();
    EXPECT_EQ(helper.angle<0, c.velocity.x> 0);
    for (auto& w : helper.front) EXPECT_NEAR(w->grip, c.grip, 0.02f) << c.velocity.x << ", yaw " << c.yaw;
  }
}

TEST(SimcarReadouts, SpeedGearRevsAndTheTwoSwitches) {
  test::UiFixture ui;
  ui.t.engine.addSystem(std::make_unique<PhysicsWorld>());
  Object& o = ui.object("Car");
  o.addComponent<BoxCollider>();
  auto& rb = o.addComponent<RigidBody>();
  rb.setUseGravity(false);
  auto& d = o.addComponent<Drivetrain>();
  d.gearRatios = {-3, 0, 3, 2};
  o.addComponent<CarController>();
  rb.setVelocity({0, 0, 10});
  ui.t.step(2);
  std::vector<std::string> texts;
  for (const GuiRecordEntry& e : ui.ui->guiRecord()) texts.push_back(e.kind + ":" + e.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"label:RPM: 800", "label:Gear: 1", "toggle:Automatic Transmission", "label:km/h: 36",
                                             "toggle:Traction Control (bypassed by shift key)"}));
  const auto& rec = ui.ui->guiRecord();
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[3].rect, (Rect{0, 60, 100, 200}));
  EXPECT_EQ(rec[4].rect, (Rect{0, 80, 300, 20}));
  EXPECT_EQ(rec[2].value, std::optional<bool>(true));
  // Clicking the switches stores their new values.
  ui.click({rec[2].rect.x + 5, rec[2].rect.y + 5});
  EXPECT_FALSE(d.automatic);
  ui.click({10, 90});
  EXPECT_FALSE(o.getComponent<CarController>()->tractionControl);
}
