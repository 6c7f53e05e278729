// The AI driver: holding still without a target, caution by distance, steering at the target,
// sidestepping another AI car it touches, stopping on arrival.
#include <cfloat>

#include "arcade_car_fixture.h"
#include "platform/math/mathf.h"
#include "vehicles/arcade/car_ai_control.h"

using namespace platform;
using namespace arcade_test;
using Vehicles::Car::BrakeCondition;
using Vehicles::Car::CarAIControl;

namespace {

// Adds AI drivers and targets to the arcade scene. Both helpers build their objects in the scene's
// engine, so the references they return stay good until the object is destroyed or the test ends.
class AIDriver : public ArcadeScene {
 public:
  // Fills the caller's ArcadeCar with the new car and returns the AI component on its body, so a
  // test can set up the driver through one and read wheels and controller through the other.
  CarAIControl& aiCar(ArcadeCar& car, Vec3 position, float heading = 0) {
    car = makeCar(position, heading);
    return car.parts.body->addComponent<CarAIControl>();
  }
  Transform& target(Vec3 position) { return scene.object("Target", position).transform(); }
};

}  // namespace

TEST_F(AIDriver, WithoutATargetItHoldsBothBrakes) {
  ArcadeCar car;
  CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
  step(3);
  EXPECT_FALSE(ai.m_Driving);
  EXPECT_FLOAT_EQ(car.controller->CurrentSteerAngle(), 0);
  EXPECT_FLOAT_EQ(car.controller->AccelInput(), 0);
  EXPECT_FLOAT_EQ(car.controller->BrakeInput(), 1);
  // The rear wheels get the handbrake share times m_MaxHandbrakeTorque, which is FLT_MAX once the
  // controller has started, so exact equality shows a handbrake input of 1.
  EXPECT_EQ(car.wheel(2).brakeTorque(), FLT_MAX) << "full handbrake";
  EXPECT_EQ(car.wheel(3).brakeTorque(), FLT_MAX);
}

TEST_F(AIDriver, SetTargetStartsDriving) {
  ArcadeCar car;
  CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
  ai.SetTarget(target({0, 0, 150}));
  EXPECT_TRUE(ai.m_Driving);
  seconds(2);
  EXPECT_GT(car.body().velocity().z, 1);
}

TEST_F(AIDriver, CautionGrowsAsTheTargetComesNear) {
  struct Case {
    float ahead, caution;
  };
  // Caution falls in a straight line from 1 at the target to 0 at 100 m and stays 0 beyond: 50 m
  // gives 1 - 50/100 = 0.5. The desired speed loses at most 95 percent of the top speed, so
  // caution 0.5 gives 100 * (1 - 0.475) = 52.5.
  const Case cases[] = {{150, 0}, {100, 0}, {50, 0.5f}, {0.5f, 0.995f}};
  for (const Case& k : cases) {
    ArcadeCar car;
    CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
    ai.SetTarget(target({0, 0.3f, k.ahead}));
    step();
    EXPECT_NEAR(ai.caution(), k.caution, 1e-3f) << k.ahead << " m ahead";
    EXPECT_NEAR(ai.desiredSpeed(), 100 * (1 - k.caution * 0.95f), 0.1f) << k.ahead << " m ahead";
    // The next case puts its car on the same spot. Were this one still there, the two AI cars
    // would touch, and the sidestep would halve the desired speed.
    scene.engine.destroy(*car.parts.body);
    step();
  }
}

TEST_F(AIDriver, DirectionDifferenceCautionFollowsTheTargetsHeading) {
  ArcadeCar car;
  CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
  ai.m_BrakeCondition = BrakeCondition::TargetDirectionDifference;
  // At 30 m the distance rule would give a caution of 0.7, so a result of 0.5 can come from the
  // heading alone.
  Transform& t = target({0, 0, 30});
  t.setRotation(Quat::euler(0, 25, 0));  // the road ahead bends by half the cautious angle
  ai.SetTarget(t);
  step();
  EXPECT_NEAR(ai.caution(), 0.5f, 0.01f);
  ai.m_BrakeCondition = BrakeCondition::NeverBrake;
  step();
  EXPECT_FLOAT_EQ(ai.caution(), 0);
  EXPECT_FLOAT_EQ(ai.desiredSpeed(), 100);
}

TEST_F(AIDriver, TargetToTheRightSteersFullyRight) {
  ArcadeCar car;
  CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
  // A target straight to the side is 90 degrees off the nose. Times the steering sensitivity of
  // 0.05 that is 4.5, which is clamped to 1 and gives the full 25 degrees.
  ai.SetTarget(target({50, 0.3f, 0}));
  step();
  EXPECT_FLOAT_EQ(car.controller->CurrentSteerAngle(), 25);
  ai.SetTarget(target({-50, 0.3f, 1}));
  step();
  EXPECT_FLOAT_EQ(car.controller->CurrentSteerAngle(), -25);
}

TEST_F(AIDriver, TouchingAnotherAICarAheadSidestepsAtHalfSpeedForOneSecond) {
  ArcadeCar a, b;
  CarAIControl& first = aiCar(a, {0, 0.3f, 0});
  CarAIControl& second = aiCar(b, {0.5f, 0.3f, 3.95f});  // nose to tail, a little to the right
  Transform& far = target({0, 0.3f, 150});
  first.SetTarget(far);
  step(2);
  // avoidOtherCarTime is a point on the engine clock at which the evasion ends, not a duration, so
  // it is compared with the current time.
  ASSERT_GT(first.avoidOtherCarTime(), scene.engine.time().time) << "the cars touch";
  EXPECT_FLOAT_EQ(first.avoidOtherCarSlowdown(), 0.5f) << "the other car is ahead";
  EXPECT_FLOAT_EQ(first.avoidPathOffset(), -3) << "it is on the right: aim to the left";
  EXPECT_FLOAT_EQ(second.avoidOtherCarSlowdown(), 1) << "the other car is behind";
  EXPECT_FLOAT_EQ(second.avoidPathOffset(), 3);

  step();
  // Desired speed as it would be without the other car; caution is read afresh at each call
  // because it changes as the car moves.
  auto uncautious = [&] { return 100 * (1 - first.caution() * 0.95f); };  // a bump may set it spinning a little
  EXPECT_NEAR(first.desiredSpeed(), 0.5f * uncautious(), 1e-3f);
  float steer = a.controller->CurrentSteerAngle();
  Vec3 local = a.transform().inverseTransformPoint(far.position() + Vec3(-3, 0, 0));
  // Three metres to the left at about 150 m is roughly -1.15 degrees, so the wheels turn by about
  // -1.15 * 0.05 * 25 = -1.4 degrees.
  EXPECT_NEAR(steer, std::atan2(local.x, local.z) * kRad2Deg * 0.05f * 25, 0.1f)
      << "aims 3 m left of the target (read after the step moved the car a little)";

  b.transform().setPosition({30, 0.3f, 0});  // apart again
  // Stepping ends at most 0.05 s before the evasion does, where the halved speed must still hold.
  // The 0.2 s that follow then reach at least 0.15 s past the end.
  double until = first.avoidOtherCarTime();
  while (scene.engine.time().time < until - 0.05) step();
  EXPECT_NEAR(first.desiredSpeed(), 0.5f * uncautious(), 1e-3f) << "still inside the second";
  seconds(0.2f);
  EXPECT_NEAR(first.desiredSpeed(), uncautious(), 1e-3f) << "the second has passed";
}

TEST_F(AIDriver, ContactWithAStaticOrPlainBodyIsNotAnotherCar) {
  ArcadeCar car;
  CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
  scene.dynamicBox("Crate", {0, 0.6f, 2.4f}, {1, 1, 1}, 50);
  step(3);
  // The crate carries no CarAIControl. A time of 0 means that no contact has started an evasion.
  EXPECT_EQ(ai.avoidOtherCarTime(), 0);
}

TEST_F(AIDriver, StopsOnArrivalWhenAskedTo) {
  ArcadeCar car;
  CarAIControl& ai = aiCar(car, {0, 0.3f, 0});
  ai.m_StopWhenTargetReached = true;
  ai.m_ReachTargetThreshold = 3;
  ai.SetTarget(target({0, 0.3f, 12}));
  // The count ends the loop after 1000 steps if the car does not arrive; the check below then
  // fails instead of the test hanging.
  for (int i = 0; i < 1000 && ai.m_Driving; ++i) step();
  EXPECT_FALSE(ai.m_Driving);
  EXPECT_NEAR(car.transform().position().z, 12, 3.5f);
  // Arrival clears m_Driving; the brakes are read one step later, when the driver runs without
  // driving.
  step();
  EXPECT_FLOAT_EQ(car.controller->BrakeInput(), 1) << "holding still again";
}
