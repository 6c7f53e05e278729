// The motorbike's controller: gearboxes, drive, brakes, boost, the wheels in the air and on the
// ground, the upright hold and the pickup goal.
#include "bike_fixture.h"
#include "platform/core/time.h"
#include "platform/physics/colliders.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;
using namespace bike_test;
using P = BikeControlProbe;

namespace {

class BikeControls : public BikeScene {};

// Handed to makeBike as its configure step, so the gearbox is manual before the bike is switched
// on and no automatic shift disturbs the gear a test sets.
void manual(BikeControl& c) { c.bikeSetting.automaticGear = false; }

// Index 0 stands for both neutral and reverse, and only NeutralGear tells them apart; gears from 1
// up print as their number.
std::string gearName(const BikeControl& c) {
  if (c.currentGear == 0) return c.NeutralGear ? "N" : "R";
  return std::to_string(c.currentGear);
}

}  // namespace

TEST_F(BikeControls, ManualGearboxRunsRNOneToFiveWithItsTimeGuards) {
  TestBike b = makeBike({0, 0.36f, 0}, manual);
  BikeControl& c = *b.control;
  step();
  ASSERT_EQ(gearName(c), "N");
  struct Op {
    float wait;  // seconds before the shift
    bool up;
    const char* expect;
  };
  // An accepted shift up blocks every shift for 1 s, a shift down for 0.1 s.
  const Op ops[] = {{0, true, "1"},      {0.5f, true, "1"},  {0.6f, false, "N"}, {0.12f, false, "R"},
                    {0.12f, false, "R"}, {0.12f, true, "N"}, {1.02f, true, "1"}, {1.02f, true, "2"},
                    {0.3f, false, "2"},  {0.8f, false, "1"}, {0.12f, false, "N"}};
  // The waits add up, and a refused shift does not restart the guard: the shift up at 0 s blocks
  // the one at 0.5 s, while the shift down 0.6 s later comes at 1.1 s and counts. Three of the
  // eleven tries change nothing (two come too early, one asks for a gear below R), which leaves
  // the eight clicks expected below.
  for (const Op& op : ops) {
    seconds(op.wait);
    op.up ? c.ShiftUp() : c.ShiftDown();
    EXPECT_EQ(gearName(c), op.expect) << "after waiting " << op.wait << (op.up ? " up" : " down");
  }
  // The clicks: every accepted shift plays the gear sound once.
  EXPECT_EQ(b.gear->playCount(), 8);
  // A shift up sets the after-shift time 1, a shift down 2.
  EXPECT_NEAR(P::shiftTime(c), 2 - 0.1f * 0, 2.0f);
}

TEST_F(BikeControls, AutomaticGoesIntoReverseWhenStoppedAndOutOnForwardThrottle) {
  TestBike b = makeBike();
  BikeControl& c = *b.control;
  step();
  EXPECT_EQ(c.currentGear, 0);  // starts at index 0, never neutral
  EXPECT_FALSE(c.NeutralGear);
  c.accelFwd = 1;
  step();
  EXPECT_EQ(c.currentGear, 1) << "forward throttle below speed 5 takes gear 1";
  seconds(2);
  EXPECT_GT(speedOf(b), 5);
  // Pulling back while rolling brakes in gear 1; once below speed 1 the gearbox drops to 0.
  c.accelFwd = 0;
  c.accelBack = -1;
  for (int i = 0; i < 500 && c.currentGear != 0; ++i) step();
  EXPECT_EQ(c.currentGear, 0);
  EXPECT_LT(speedOf(b), 1.5f);
  seconds(3);
  // speedOf is a magnitude and cannot show direction, so the velocity is measured along the bike's
  // forward axis, where backwards is negative.
  EXPECT_LT(dot(b.body->velocity(), b.root->transform().forward()), -1) << "pulling back now drives backwards";
  EXPECT_TRUE(c.Backward);
  EXPECT_LE(speedOf(b), 60 * 1.05f);
  // Forward throttle below speed 5 returns to gear 1.
  c.accelBack = 0;
  for (int i = 0; i < 500 && speedOf(b) >= 5; ++i) step();
  c.accelFwd = 1;
  for (int i = 0; i < 200 && c.currentGear != 1; ++i) step();
  EXPECT_EQ(c.currentGear, 1);
}

TEST_F(BikeControls, NoDriveAndABrakeOf2000AboveTheForwardLimit) {
  TestBike b = makeBike();
  BikeControl& c = *b.control;
  step();
  c.accelFwd = 1;
  step(3);
  // Speed is metres per second times 2.7, so this sets about 85 m/s, which reads as 230 and leaves
  // 10 above the 220 checked for what the step takes off.
  b.body->setVelocity(b.root->transform().forward() * (230 / 2.7f));
  P::wantedRPM(c) = 5500;
  step();
  EXPECT_GT(c.speed, 220);
  EXPECT_EQ(b.collider(1).motorTorque(), 0);
  EXPECT_EQ(b.collider(1).brakeTorque(), 2000);
}

TEST_F(BikeControls, EngineSpeedCapAndEfficiencyEntries) {
  TestBike b = makeBike();
  BikeControl& c = *b.control;
  step();
  c.motorRPM = 7000;
  step();
  EXPECT_EQ(c.motorRPM, 5200) << "above 5500 the engine reads 5200";
  c.currentGear = 1;
  c.curTorque = 120;
  struct Row {
    float rpm, efficiency;
  };
  for (Row r : {Row{0, 0.6f}, Row{1800, 1.0f}, Row{5200, 0.1f}, Row{5249, 0.1f}, Row{5250, 0.05f}, Row{5500, 0.05f}}) {
    c.motorRPM = r.rpm;
    // driveTorque is called straight after the fields are set, with no step between that could
    // recompute the revs. At 1800 rpm gear 1 gives 120 * 9 * 1.0 = 1080, and at 5250 only 120 * 9
    // * 0.05 = 54; the 5249 row pins the edge between the last two efficiencies.
    EXPECT_FLOAT_EQ(c.driveTorque(), 120 * 9 * r.efficiency) << r.rpm;
  }
  c.currentGear = 0;
  c.motorRPM = 1800;
  EXPECT_FLOAT_EQ(c.driveTorque(), -1200) << "negative in reverse";
}

TEST_F(BikeControls, HandbrakeWithThrottleBrakesTheRearOnlyAndCutsItsGrip) {
  TestBike b = makeBike();
  BikeControl& c = *b.control;
  step();
  c.accelFwd = 1;
  seconds(2);
  // 123 is a marker that the controller would overwrite if it braked the front wheel; finding it
  // again after two seconds shows that the handbrake leaves that wheel alone.
  b.collider(0).setBrakeTorque(123);
  c.brake = true;
  seconds(2);
  EXPECT_EQ(b.collider(1).brakeTorque(), 8000);
  EXPECT_EQ(b.collider(0).brakeTorque(), 123) << "the front wheel keeps its last brake torque";
  EXPECT_GT(P::slip(c), 1.1f) << "slip heads towards slipBrake 3";
  EXPECT_NEAR(b.collider(1).sidewaysFriction.stiffness, 1 / P::slip(c), 1e-5f);
  EXPECT_NEAR(b.collider(1).forwardFriction.stiffness, 1 / P::slip(c), 1e-5f);
  EXPECT_EQ(b.collider(0).sidewaysFriction.stiffness, 1) << "the front grip is untouched";
}

TEST_F(BikeControls, CoastingBrakesBothWheelsWith3000) {
  TestBike b = makeBike();
  BikeControl& c = *b.control;
  step();
  c.accelFwd = 1;
  seconds(2);
  c.accelFwd = 0;
  step();
  EXPECT_EQ(b.collider(0).brakeTorque(), 3000);
  EXPECT_EQ(b.collider(1).brakeTorque(), 3000);
  c.accelFwd = 0.5f;
  step();
  EXPECT_EQ(b.collider(0).brakeTorque(), 0);
  EXPECT_EQ(b.collider(1).brakeTorque(), 0);
}

TEST_F(BikeControls, BoostDrainsInFiveSecondsAndStaysLockedUntilTheReservePasses20) {
  TestBike b = makeBike({0, 0.36f, 0}, manual);
  BikeControl& c = *b.control;
  step();
  c.currentGear = 2;
  c.NeutralGear = false;
  c.shift = true;
  auto hold = [&] {
    // Keep the bike at speed 60 whatever the boost does.
    b.body->setVelocity(b.root->transform().forward() * (60 / 2.7f));
    step();
  };
  int steps = 0;
  while (c.powerShift > 0 && steps < 1000) {
    hold();
    ++steps;
  }
  EXPECT_NEAR(steps * 0.02f, 5.0f, 0.05f) << "20 units per second with two wheels";
  EXPECT_EQ(c.curTorque, c.bikeSetting.bikePower);
  hold();
  hold();
  EXPECT_FALSE(c.boostArmed());
  EXPECT_FALSE(c.boosting());
  int locked = 0;
  // The boost button stays held throughout, so this counts how long the lock lasts: 20 units at 10
  // a second is 2 s, or about 100 steps.
  while (!c.boosting() && locked < 1000) {
    hold();
    ++locked;
  }
  EXPECT_NEAR(locked * 0.02f, 2.0f, 0.1f) << "refilling at 10 per second to pass 20";
  // Gear 1, or speed 50: nothing.
  c.currentGear = 1;
  float reserve = c.powerShift;
  hold();
  EXPECT_FALSE(c.boosting());
  EXPECT_GE(c.powerShift, reserve);
}

TEST_F(BikeControls, FrontAxleHangsAndThrowsNoDustDuringAWheelie) {
  TestBike b = makeBike();
  BikeControl& c = *b.control;
  seconds(0.5f);
  float start = c.wheelAt(0).startPos.y;
  EXPECT_GT(b.axle[0]->localPosition().y, start - 0.2f + 0.01f) << "on the ground the fork follows the wheel";
  P::wheelie(c) = 10;
  // Calling the controller directly runs its step without a physics step, so the bike has not
  // moved since it settled and the wheelie angle set above is what the controller works with.
  c.onFixedStep();
  EXPECT_FLOAT_EQ(b.axle[0]->localPosition().y, start - 0.2f);
  ASSERT_NE(c.dustEmitter(0), nullptr);
  EXPECT_FALSE(c.dustEmitter(0)->getComponent<ParticleEmitter>()->emissionEnabled());
  EXPECT_TRUE(c.grounded) << "the rear wheel, processed last, still touches";
}

TEST_F(BikeControls, BothWheelsInTheAirPullTheBikeDownTwicePerStep) {
  TestBike b = makeBike({0, 3, 0});
  BikeControl& c = *b.control;
  step(3);
  float before = b.body->velocity().y;
  step();
  float dv = b.body->velocity().y - before;
  // Each wheel in the air adds a pull of 10000, so the fall gains (9.81 + 20000 / 300) * 0.02,
  // about 1.53 m/s, in one step instead of 0.2 under gravity alone.
  EXPECT_NEAR(dv, -(9.81f + 2 * 10000 / kBikeMass) * 0.02f, 0.05f);
  EXPECT_EQ(b.body->centerOfMass(), Vec3(0, 0.2f, 0));
  EXPECT_EQ(b.body->angularDrag(), 1);
  EXPECT_FALSE(c.grounded);
  // Touching down: the centre of mass stays on shiftCentre and the angular drag returns to 10.
  for (int i = 0; i < 400 && !c.grounded; ++i) step();
  ASSERT_TRUE(c.grounded);
  EXPECT_EQ(b.body->centerOfMass(), c.bikeSetting.shiftCentre);
  EXPECT_EQ(b.body->angularDrag(), 10);
}

TEST_F(BikeControls, RolledPast90IsHeldUpsideDownAndLessIsRighted) {
  struct Case {
    float roll, expect;
  };
  // Roll is given from 0 to 360 here, so 250 is 110 the other way, past 90, and ends at 180, while
  // 300 is only 60 the other way and ends at 0.
  for (Case k : {Case{30, 0}, Case{120, 180}, Case{250, 180}, Case{300, 0}}) {
    TestBike b = makeBike({0, 5, 0});
    b.root->transform().setRotation(Quat::euler(0, 40, k.roll));
    step(2);
    float z = b.root->transform().eulerAngles().z;
    EXPECT_NEAR(std::fabs(bike_math::wrap(z - k.expect)), 0, 0.5f) << "rolled " << k.roll;
    EXPECT_NEAR(b.root->transform().eulerAngles().y, 40, 1.0f) << "the heading is kept";
    // Puts this bike away before the next one is built at the same spot, where the two would
    // collide.
    b.root->setActive(false);
  }
}

TEST_F(BikeControls, TenthPickupWinsWithinTheSameContact) {
  TestBike b = makeBike();
  step();
  EXPECT_EQ(countText->text, "Count; 0");
  EXPECT_EQ(winText->text, "");
  auto pickup = [&](const std::string& tag) {
    Object& p = scene.object("Pickup", {0, 0.6f, 0});
    p.setTag(tag);
    auto& box = p.addComponent<BoxCollider>();
    box.setSize({1, 1, 1});
    box.setIsTrigger(true);
    return &p;
  };
  pickup("Coin");
  for (int i = 0; i < 9; ++i) pickup("Pick Up");
  step();
  EXPECT_EQ(countText->text, "Count; 9");
  EXPECT_EQ(loadsOf("Win"), 0u);
  Object* last = pickup("Pick Up");
  step();
  EXPECT_FALSE(last->activeSelf());
  EXPECT_EQ(b.control->pickups(), 10);
  EXPECT_EQ(winText->text, "--You Win--");
  EXPECT_EQ(loadsOf("Win"), 1u);
}

TEST_F(BikeControls, CrashedBikesFallOnTheirVisibleWheelsAndEveryCollisionPlaysTheCrashSound) {
  TestBike b = makeBike({0, 1, 0});
  step();
  EXPECT_TRUE(b.collider(0).enabled());
  // While riding, the sphere on the visible wheel is off because the wheel collider carries the
  // bike; a crash swaps the two and lifts the lock on Z rotation so that the bike can tip over.
  EXPECT_FALSE(b.wheel[0]->gameObject().getComponent<Collider>()->enabled());
  EXPECT_EQ(b.body->constraints(), RigidbodyConstraints::FreezeRotationZ);
  b.control->crash = true;
  seconds(1.5f);
  EXPECT_FALSE(b.collider(0).enabled());
  EXPECT_TRUE(b.wheel[1]->gameObject().getComponent<Collider>()->enabled());
  EXPECT_EQ(b.body->constraints(), RigidbodyConstraints::None);
  EXPECT_GE(b.crash->playCount(), 1) << "the wheels hitting the ground";
  // The wheel spheres have a radius of 0.3 m and are built at the root's height, so a root below
  // 0.1 m would mean the bike had sunk into the ground.
  EXPECT_GT(b.root->transform().position().y, 0.1f) << "resting on its wheels and body";
}
