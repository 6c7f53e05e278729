// The arcade car controller on a code-built car: input clamping, steering, the steering helper,
// drive and brake branches, the speed cap, gears and revs, traction control and the skid check.
#include <cfloat>

#include "platform/math/mathf.h"

#include "arcade_car_fixture.h"

using namespace platform;
using namespace arcade_test;
using Vehicles::Car::CarDriveType;
using Vehicles::Car::SpeedType;

namespace {

// Gives each test a car that has started and stands at rest, then calls single controller methods
// directly instead of going through a driver component.
class ArcadeController : public ArcadeScene {
 public:
  // The second of simulation runs the controller's start and brings the wheels into contact with
  // the ground, which the steering helper needs before it does anything.
  void SetUp() override {
    ArcadeScene::SetUp();
    car = makeCar();
    seconds(1);  // started and settled on its wheels
  }
  CarController& c() { return *car.controller; }
  // Sets the velocity along the nose, replacing what was there: 100 mph becomes about 44.7 m/s.
  void setSpeedMph(float mph) {
    car.body().setVelocity(car.transform().forward() * (mph / CarController::kMetresPerSecondToMph));
  }
  ArcadeCar car;
};

}  // namespace

TEST_F(ArcadeController, MoveClampsItsInputsAndSteersTheFrontWheels) {
  struct Case {
    float steering, accel, footbrake;
    float steerAngle, accelInput, brakeInput;
  };
  // Steering is clamped to -1..1 and scaled by 25 degrees. Throttle keeps the positive part of
  // accel; the brake keeps the negative part of footbrake with its sign turned. So (-3, -0.5, 0.4)
  // gives full left with neither pedal, and (0.5, 0.25, -0.25) gives 12.5 degrees with both at
  // 0.25.
  const Case cases[] = {
      {0, 1, 1, 0, 1, 0},       // full forward stick: throttle, no brake
      {0, -1, -1, 0, 0, 1},     // full back stick: brake
      {1.7f, 2, -3, 25, 1, 1},  // beyond the ranges
      {-3, -0.5f, 0.4f, -25, 0, 0}, {0.5f, 0.25f, -0.25f, 12.5f, 0.25f, 0.25f},
  };
  for (const Case& k : cases) {
    c().Move(k.steering, k.accel, k.footbrake, 0);
    SCOPED_TRACE(testing::Message() << "steering " << k.steering << " accel " << k.accel << " footbrake " << k.footbrake);
    EXPECT_FLOAT_EQ(c().CurrentSteerAngle(), k.steerAngle);
    EXPECT_FLOAT_EQ(car.wheel(0).steerAngle(), k.steerAngle);
    EXPECT_FLOAT_EQ(car.wheel(1).steerAngle(), k.steerAngle);
    EXPECT_FLOAT_EQ(car.wheel(2).steerAngle(), 0);
    EXPECT_FLOAT_EQ(c().AccelInput(), k.accelInput);
    EXPECT_FLOAT_EQ(c().BrakeInput(), k.brakeInput);
  }
}

TEST_F(ArcadeController, VisibleWheelsTakeThePhysicsWheelsPose) {
  // The first call sets the front wheels to 25 degrees, and the second copies that pose to the
  // meshes. After a single call the front meshes would still point straight ahead.
  c().Move(1, 0, 0, 0);
  c().Move(1, 0, 0, 0);  // the pose is read before this step's steering is set
  for (int i = 0; i < 4; ++i) {
    Vec3 p;
    Quat q;
    car.wheel(i).getWorldPose(p, q);
    EXPECT_LT((car.meshes[i]->transform().position() - p).magnitude(), 1e-4f) << i;
    EXPECT_LT(angle(car.meshes[i]->transform().rotation(), q), 0.01f) << i;
  }
}

TEST_F(ArcadeController, StartReplacesTheHandbrakeTorqueAndSetsTheStartingTorque) {
  EXPECT_EQ(c().m_MaxHandbrakeTorque, FLT_MAX);
  // The traction control share is held back at the start: 2000 - 0.5 * 2000 = 1000.
  EXPECT_FLOAT_EQ(c().currentTorque(), 2000 - 0.5f * 2000);
}

TEST_F(ArcadeController, SteerHelperTurnsTheVelocityByAShareOfTheYawChange) {
  c().SteerHelper();  // remembers the current heading
  ASSERT_NEAR(c().oldRotation(), 0, 0.01f);

  // The heading jumps by 5 degrees while the velocity is put back on +z, so the angle measured
  // afterwards is the helper's work alone: 5 * 0.6 = 3 degrees, with the speed unchanged.
  car.transform().setRotation(Quat::euler(0, 5, 0));
  car.body().setVelocity({0, 0, 10});
  c().SteerHelper();
  Vec3 v = car.body().velocity();
  float turned = std::atan2(v.x, v.z) * kRad2Deg;
  EXPECT_NEAR(turned, 5 * 0.6f, 0.01f);
  EXPECT_NEAR(v.magnitude(), 10, 1e-3f);
  EXPECT_NEAR(c().oldRotation(), 5, 0.01f);
}

TEST_F(ArcadeController, SteerHelperSkipsYawStepsOfTenDegreesOrMore) {
  struct Case {
    float from, to;
  };
  // The step is the plain difference of two yaw readings, without wrapping. Going from 355 to 2 is
  // a turn of 7 degrees but counts as 353, so the helper leaves the velocity alone when the
  // heading crosses north.
  const Case cases[] = {{0, 10.05f}, {20, 5}, {355, 2}, {2, 355}};  // 10 itself reads back a hair either side
  for (const Case& k : cases) {
    car.transform().setRotation(Quat::euler(0, k.from, 0));
    // This call just stores the starting heading; whatever it does to the velocity is overwritten
    // before the call under test.
    c().SteerHelper();
    car.transform().setRotation(Quat::euler(0, k.to, 0));
    car.body().setVelocity({0, 0, 10});
    c().SteerHelper();
    SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
    EXPECT_LT((car.body().velocity() - Vec3(0, 0, 10)).magnitude(), 1e-4f);
    EXPECT_NEAR(c().oldRotation(), k.to, 0.01f) << "the new heading is still remembered";
  }
}

TEST_F(ArcadeController, SteerHelperDoesNothingWithAWheelInTheAir) {
  c().SteerHelper();
  car.wheel(2).setEnabled(false);  // no contact: a zero ground normal
  WheelHit hit;
  car.wheel(2).getGroundHit(hit);
  ASSERT_EQ(hit.normal.sqrMagnitude(), 0);
  car.transform().setRotation(Quat::euler(0, 5, 0));
  car.body().setVelocity({0, 0, 10});
  c().SteerHelper();
  EXPECT_LT((car.body().velocity() - Vec3(0, 0, 10)).magnitude(), 1e-4f);
  // The helper returns before it stores the yaw, so the next call with four wheels down compares
  // against the heading from before the wheel lost contact.
  EXPECT_NEAR(c().oldRotation(), 0, 0.01f) << "heading not updated either";
}

TEST_F(ArcadeController, ApplyDriveSendsThrustToTheDrivenWheels) {
  struct Case {
    CarDriveType type;
    float torque[4];
  };
  // The 1000 is the current torque after start. It is shared among the driven wheels, so two
  // driven wheels get twice as much each as four.
  const float quarter = 1000 / 4.0f, half = 1000 / 2.0f;
  const Case cases[] = {
      {CarDriveType::FourWheelDrive, {quarter, quarter, quarter, quarter}},
      {CarDriveType::FrontWheelDrive, {half, half, 0, 0}},
      {CarDriveType::RearWheelDrive, {0, 0, half, half}},
  };
  for (const Case& k : cases) {
    // Cleared between cases, so that a zero on an undriven wheel cannot be confused with torque
    // left by the case before.
    for (int i = 0; i < 4; ++i) car.wheel(i).setMotorTorque(0);
    c().m_CarDriveType = k.type;
    c().ApplyDrive(1, 0);
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(car.wheel(i).motorTorque(), k.torque[i]) << static_cast<int>(k.type) << " wheel " << i;
  }
}

TEST_F(ArcadeController, FootbrakeBrakesWhenRollingForwardAndReversesOtherwise) {
  struct Case {
    const char* what;
    Vec3 velocity;
    float brake, motor;
  };
  // The brake needs more than 5 mph and a velocity close enough to the nose: 45 degrees off still
  // brakes, 90 does not. 2 m/s is 4.5 mph and falls short. Otherwise the footbrake drives
  // backwards with the reverse torque of 500, on all four wheels whatever the drive type.
  const Case cases[] = {
      {"at rest", {0, 0, 0}, 0, -500},
      {"rolling forward at 10 m/s", {0, 0, 10}, 20000, 0},
      {"rolling forward 45 degrees off the nose", {7.07f, 0, 7.07f}, 20000, 0},
      {"rolling backward", {0, 0, -10}, 0, -500},
      {"sliding sideways", {10, 0, 0}, 0, -500},
      {"forward below 5 mph", {0, 0, 2}, 0, -500},
  };
  for (CarDriveType type : {CarDriveType::FourWheelDrive, CarDriveType::FrontWheelDrive, CarDriveType::RearWheelDrive}) {
    c().m_CarDriveType = type;
    for (const Case& k : cases) {
      car.body().setVelocity(k.velocity);
      // A value that no branch would write, so a brake torque of 0 afterwards proves that the
      // wheel was set.
      for (int i = 0; i < 4; ++i) car.wheel(i).setBrakeTorque(123);
      c().ApplyDrive(0, 1);
      for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(car.wheel(i).brakeTorque(), k.brake) << k.what << ", wheel " << i;
        // A motor value of 0 in the table means not checked: while braking, an undriven wheel may
        // still hold the torque of an earlier case.
        if (k.motor != 0) { EXPECT_FLOAT_EQ(car.wheel(i).motorTorque(), k.motor) << k.what << ", wheel " << i; }
      }
    }
  }
}

TEST_F(ArcadeController, ReleasedPedalsWriteBrakesOnlyWhileRollingForward) {
  // 10 m/s is about 22 mph, so the braking branch runs and writes 20000 * 0 = 0 over the old
  // torque.
  car.body().setVelocity({0, 0, 10});
  for (int i = 0; i < 4; ++i) car.wheel(i).setBrakeTorque(123);
  c().ApplyDrive(0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(car.wheel(i).brakeTorque(), 0);

  // 1 m/s is about 2.2 mph. Neither branch applies with the footbrake released, so no wheel's
  // brake is written.
  car.body().setVelocity({0, 0, 1});
  for (int i = 0; i < 4; ++i) car.wheel(i).setBrakeTorque(123);
  c().ApplyDrive(0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(car.wheel(i).brakeTorque(), 123) << "left as it was";
}

TEST_F(ArcadeController, HandbrakeTorqueStaysBelowFiveMphUntilRollingForwardOrBraking) {
  c().Move(0, 0, 0, 0.5f);
  EXPECT_FLOAT_EQ(car.wheel(2).brakeTorque(), 0.5f * FLT_MAX);
  EXPECT_FLOAT_EQ(car.wheel(3).brakeTorque(), 0.5f * FLT_MAX);
  EXPECT_FLOAT_EQ(car.wheel(0).brakeTorque(), 0) << "front wheels take no handbrake";

  // A handbrake input of 0 does not write a torque, and released pedals at rest do not either, so
  // the held value outlasts these 20 steps.
  for (int i = 0; i < 20; ++i) {
    c().Move(0, 0, 0, 0);
    step();
  }
  EXPECT_FLOAT_EQ(car.wheel(2).brakeTorque(), 0.5f * FLT_MAX) << "released at rest: still held";
  // The brake torque is near the largest float, so the physics step must not let it overflow into
  // the velocity.
  EXPECT_TRUE(car.body().velocity().isFinite());

  // Above 5 mph the braking branch writes the footbrake torque, here 0, to the wheels and thereby
  // frees the handbrake.
  setSpeedMph(8);
  c().Move(0, 0, 0, 0);
  EXPECT_FLOAT_EQ(car.wheel(2).brakeTorque(), 0) << "rolling forward above 5 mph";

  c().Move(0, 0, 0, 1);
  // The handbrake is on again. With the speed back at zero the footbrake takes the reversing
  // branch, which clears the brake torque before it pushes backwards.
  car.body().setVelocity({});
  c().Move(0, 0, -1, 0);
  EXPECT_FLOAT_EQ(car.wheel(3).brakeTorque(), 0) << "footbrake at rest";
}

TEST_F(ArcadeController, CapSpeedLimitsInEitherUnit) {
  struct Case {
    SpeedType unit;
    float top, speed, capped;
  };
  // Speeds are in m/s and the top speed in the case's unit. 40 m/s is 144 km/h and gets cut to 100
  // km/h, which is 27.78 m/s, while 20 m/s is 72 km/h and passes unchanged.
  const Case cases[] = {
      {SpeedType::KPH, 100, 40, 100 / 3.6f},
      {SpeedType::KPH, 100, 20, 20},
      {SpeedType::MPH, 100, 60, 100 / 2.236936f},
      {SpeedType::MPH, 100, 40, 40},
  };
  for (const Case& k : cases) {
    c().m_SpeedType = k.unit;
    c().m_Topspeed = k.top;
    // A 3-4-5 direction: if the cap scales the whole vector, x / z stays 3 / 4.
    car.body().setVelocity(Vec3(3, 0, 4).normalized() * k.speed);
    c().CapSpeed();
    Vec3 v = car.body().velocity();
    EXPECT_NEAR(v.magnitude(), k.capped, 1e-3f);
    EXPECT_NEAR(v.x / v.z, 0.75f, 1e-4f) << "direction kept";
  }
  c().m_SpeedType = SpeedType::KPH;
  c().m_Topspeed = 100;
  car.body().setVelocity({0, 0, 40});
  c().CapSpeed();
  EXPECT_NEAR(car.body().velocity().magnitude(), 27.78f, 0.005f);
  // The unit setting affects the cap, not CurrentSpeed: 100 km/h reads as about 62.1.
  EXPECT_NEAR(c().CurrentSpeed(), 27.78f * 2.236936f, 0.02f) << "still miles per hour";
}

TEST_F(ArcadeController, GearsChangeAtTheirBandsOneStepAtATime) {
  c().m_SpeedType = SpeedType::MPH;
  c().m_Topspeed = 100;
  struct Case {
    float mph;
    int gearAfter;
  };
  // Five gears share the top speed evenly, so at 100 mph each band is 20 mph wide. The order
  // matters, since each case starts from the gear the last one left.
  const Case cases[] = {
      {19, 0}, {21, 1}, {20.5f, 1}, {19.5f, 0},            // up just above 0.2, down only below it again
      {99, 1}, {99, 2}, {99, 3},    {99, 4},    {150, 4},  // one change per step; gear 4 never rises
      {10, 3}, {10, 2},
  };
  for (const Case& k : cases) {
    setSpeedMph(k.mph);
    c().GearChanging();
    EXPECT_EQ(c().gearNum(), k.gearAfter) << k.mph << " mph";
  }
}

TEST_F(ArcadeController, RevsSpanEachGearsRange) {
  c().m_SpeedType = SpeedType::MPH;
  c().m_Topspeed = 100;
  struct Case {
    int gear;
    float low, high;
  };
  // The low ends follow 1 - (1 - gear / 5)^2: gear 2 gives 1 - 0.36 = 0.64 and gear 4 gives 1 -
  // 0.04 = 0.96. The high end is 1 in each of these gears.
  const Case cases[] = {{0, 0, 1}, {2, 0.64f, 1}, {4, 0.96f, 1}};
  for (const Case& k : cases) {
    setSpeedMph(1);
    // A gear moves by one per call, so ten calls are enough to drop to gear 0 and ten more to
    // climb to the wanted one, with the speed in the middle of its band.
    for (int i = 0; i < 10; ++i) c().GearChanging();
    setSpeedMph(k.gear * 20 + 10);
    for (int i = 0; i < 10; ++i) c().GearChanging();
    ASSERT_EQ(c().gearNum(), k.gear);
    setSpeedMph(k.gear * 20.0f);  // bottom of the band
    // The gear factor closes a tenth of the gap per call, so 200 calls settle it. GearChanging is
    // not called here, which keeps the gear fixed even at the edges of the band.
    for (int i = 0; i < 200; ++i) c().CalculateRevs();
    EXPECT_NEAR(c().Revs(), k.low, 1e-3f) << "gear " << k.gear;
    setSpeedMph(k.gear * 20.0f + 20);  // top of the band
    for (int i = 0; i < 200; ++i) c().CalculateRevs();
    EXPECT_NEAR(c().Revs(), k.high, 1e-3f) << "gear " << k.gear;
  }
}

TEST_F(ArcadeController, GearFactorFollowsAtFiveTimesTheStepLength) {
  c().m_SpeedType = SpeedType::MPH;
  c().m_Topspeed = 100;
  setSpeedMph(10);  // gear 0, half way through its band
  c().CalculateRevs();
  // The factor starts at 0 and moves towards 0.5 by 0.02 * 5 = 0.1 of the gap, which gives 0.05.
  EXPECT_NEAR(c().gearFactor(), 0.5f * 0.02f * 5, 1e-5f);
}

// Gears and revs both depend on speed divided by top speed; with a top speed of 0 that ratio must
// not turn into infinity or NaN.
TEST_F(ArcadeController, ZeroTopSpeedReadsAsStandingStill) {
  c().m_Topspeed = 0;
  setSpeedMph(30);
  c().GearChanging();
  c().CalculateRevs();
  EXPECT_EQ(c().gearNum(), 0);
  EXPECT_TRUE(std::isfinite(c().Revs()));
}

TEST_F(ArcadeController, TractionControlTrimsTorqueWhileSpinningAndRestoresIt) {
  EXPECT_FLOAT_EQ(c().currentTorque(), 1000);
  // One call moves the torque by 10 * m_TractionControl = 5: down when the forward slip reaches
  // the limit of 0.4, otherwise up.
  c().AdjustTorque(0.5f);
  EXPECT_FLOAT_EQ(c().currentTorque(), 995);
  c().AdjustTorque(-0.9f);  // locking under braking does not count
  EXPECT_FLOAT_EQ(c().currentTorque(), 1000);
  for (int i = 0; i < 500; ++i) c().AdjustTorque(0);
  EXPECT_FLOAT_EQ(c().currentTorque(), 2000) << "capped at the full torque";

  for (int i = 0; i < 400; ++i) c().AdjustTorque(1);
  EXPECT_FLOAT_EQ(c().currentTorque(), 0);
  // A torque of exactly 0 still counts as trimmable, so it drops to -5. Below zero the next call
  // adds 5 whatever the slip, and the value swings between the two while the spin lasts.
  c().AdjustTorque(1);
  EXPECT_FLOAT_EQ(c().currentTorque(), -5) << "one step below zero";
  c().AdjustTorque(1);
  EXPECT_FLOAT_EQ(c().currentTorque(), 0) << "and back";

  c().m_TractionControl = 0;
  c().AdjustTorque(1);
  c().AdjustTorque(0);
  EXPECT_FLOAT_EQ(c().currentTorque(), 0) << "no traction control: never changes";
}

TEST_F(ArcadeController, TractionControlWatchesTheDrivenWheelsWhileTheySpin) {
  c().m_FullTorqueOverAllWheels = 20000;  // far beyond grip: the wheels spin up
  c().m_CarDriveType = CarDriveType::RearWheelDrive;
  // Called again because the starting torque was worked out from the old tuning; it is now 20000 -
  // 0.5 * 20000 = 10000.
  c().onStart();
  const float start = c().currentTorque();
  float lowest = start;
  float spin = 0;
  for (int i = 0; i < 25; ++i) {
    c().Move(0, 1, 1, 0);
    step();
    // The lowest value is kept because the torque climbs again as soon as the slip falls under the
    // limit, so the final value alone could hide the trimming.
    lowest = std::min(lowest, c().currentTorque());
    WheelHit hit;
    car.wheel(2).getGroundHit(hit);
    spin = std::max(spin, hit.forwardSlip);
  }
  EXPECT_GT(spin, c().m_SlipLimit);
  EXPECT_LT(lowest, start);
}

TEST_F(ArcadeController, OnlyTheLowestSlidingWheelPlaysTheSkidSound) {
  car.wheel(0).setEnabled(false);  // wheel 0 grips nothing: not sliding
  car.body().setVelocity({6, 0, 0});
  // The wheels' slip comes from the physics step, so one has to run with the sideways velocity
  // before the check reads it.
  step();
  c().CheckForWheelSpin();
  EXPECT_FALSE(car.effects[0]->PlayingAudio());
  EXPECT_TRUE(car.effects[1]->PlayingAudio());
  EXPECT_FALSE(car.effects[2]->PlayingAudio());
  EXPECT_FALSE(car.effects[3]->PlayingAudio());
  EXPECT_TRUE(car.skidSounds[1]->isPlaying());
  EXPECT_FALSE(car.skidSounds[2]->isPlaying());
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(car.effects[i]->skidding()) << "every sliding wheel lays a trail";
  EXPECT_FALSE(car.effects[0]->skidding());
  // Wheels 1 to 3 share the car's one smoke emitter, so at least one particle from each makes
  // three.
  EXPECT_GE(car.smoke->particleCount(), 3) << "every sliding wheel smokes";
}

TEST_F(ArcadeController, GrippingWheelsStopTheirSoundAndEndTheirTrails) {
  car.body().setVelocity({6, 0, 0});
  step();
  c().CheckForWheelSpin();
  ASSERT_TRUE(car.effects[0]->PlayingAudio());
  car.body().setVelocity({});
  // Standing for a second lets the slip die away; the call that follows is what ends sounds and
  // trails.
  seconds(1);
  c().CheckForWheelSpin();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(car.effects[i]->PlayingAudio()) << i;
    EXPECT_FALSE(car.effects[i]->skidding()) << i;
  }
}
