// Animators: states and parameters from scene data, keyframed poses, playing a state from its
// start, transitions, enable and disable, the IK pass and the dump.
#include <gtest/gtest.h>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "support/field_reading.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

// The component comes back unattached, or null with error filled in. The caller moves it into an
// object with addComponent.
std::unique_ptr<Component> readAnimator(const Json& fields, std::string& error) {
  return test::readComponent("Animator", fields, error);
}

// Data shared by the AnimatorTest cases, whose expected numbers depend on these lengths and keys.
// A state without a layer belongs to layer 0, and Dead is in both layers on purpose for the lookup
// test. A parameter's type follows from its value: 0.0 is a float, 2 an int, true a bool and
// "trigger" a trigger, while isDead spells its type out.
const Json kRider = Json::parse(R"({
  "states": [
    {"name": "Idle", "length": 1, "loop": true,
     "keys": [{"path": "", "time": 0, "position": [0, 0, 0]}, {"path": "", "time": 1, "position": [0, 1, 0]}]},
    {"name": "Walk", "length": 2, "loop": false,
     "keys": [{"path": "Arm", "time": 0, "rotation": [0, 0, 0], "scale": [1, 1, 1]},
              {"path": "Arm", "time": 2, "rotation": [0, 90, 0], "scale": [3, 3, 3]}],
     "transitions": [{"to": "Idle", "exitTime": 1}]},
    {"name": "Dead", "length": 1},
    {"name": "Wave", "layer": 1, "length": 1, "loop": true, "keys": [{"path": "Arm", "time": 0, "position": [5, 0, 0]}]},
    {"name": "Dead", "layer": 1, "length": 1}
  ],
  "parameters": {"speed": 0.0, "gear": 2, "grounded": true, "jump": "trigger",
                 "isDead": {"type": "bool", "value": false}},
  "bones": {"leftHand": "Arm/Hand", "head": "Head"}
})");

struct AnimatorTest : ::testing::Test {
  // Each step is 0.1 s, so ten steps make a second. t has to stay the first member, because the
  // object references below are initialised through its engine.
  test::TestEngine t{0.1};
  Object& rider = t.engine.createObject("Rider");
  Object& arm = t.engine.createObject("Arm");
  Object& hand = t.engine.createObject("Hand");
  Object& head = t.engine.createObject("Head");
  Animator* animator = nullptr;

  void SetUp() override {
    // The system is what advances the animators on each step. Without it states would keep their
    // start time and no key would pose anything.
    t.engine.addSystem(std::make_unique<AnimationSystem>(t.engine));
    arm.transform().setParent(&rider.transform());
    hand.transform().setParent(&arm.transform());
    // The names and parents must match the paths in kRider, such as Arm/Hand, which are looked up
    // from the rider downwards.
    head.transform().setParent(&rider.transform());
    hand.transform().setLocalPosition({0, 0, 1});
    head.transform().setLocalPosition({0, 2, 0});
    std::string error;
    auto c = readAnimator(kRider, error);
    ASSERT_TRUE(c) << error;
    // The rider owns the component from here on, and this pointer is valid only as long as the
    // rider lives.
    animator = static_cast<Animator*>(&rider.addComponent(std::move(c)));
  }
  // Gives the first animator's entry, or a null value when there is none.
  nlohmann::json dump() {
    auto d = AnimationSystem::dump(t.engine);
    return d.empty() ? nlohmann::json() : d[0];
  }
};

}  // namespace

TEST_F(AnimatorTest, EachLayerStartsInItsFirstState) {
  EXPECT_EQ(animator->layers(), (std::vector<int>{0, 1}));
  EXPECT_EQ(animator->currentState(0), "Idle");
  EXPECT_EQ(animator->currentState(1), "Wave");
  // A layer that does not exist gives an empty name instead of failing.
  EXPECT_EQ(animator->currentState(7), "");
}

TEST_F(AnimatorTest, KeysPoseTheObjectsBetweenThem) {
  t.step(5);  // 0.5 s into Idle: halfway up
  EXPECT_NEAR(rider.transform().localPosition().y, 0.5f, 1e-4f);
  EXPECT_EQ(arm.transform().localPosition(), Vec3(5, 0, 0)) << "the second layer's key";
  t.step(7);  // 1.2 s: Idle loops
  EXPECT_NEAR(rider.transform().localPosition().y, 0.2f, 1e-4f);

  animator->play("Walk");
  // Walk moves on to Idle at exit time 1, after its full 2 s, so the pose has to be checked before
  // then.
  t.step(10);  // 1 s of 2: halfway through rotation and scale
  EXPECT_NEAR(arm.transform().localEulerAngles().y, 45, 0.01f);
  EXPECT_NEAR(arm.transform().localScale().x, 2, 1e-4f);
}

TEST_F(AnimatorTest, KeyedObjectsThatComeLateOrAreReplacedArePosedToo) {
  // The animator finds its objects once, not each frame: one that appears later, or replaces a
  // destroyed one under the same name, is found again and posed from then on.
  arm.transform().setParent(nullptr);
  t.step();
  EXPECT_EQ(arm.transform().localPosition(), Vec3()) << "not below the rider: not his arm";
  arm.transform().setParent(&rider.transform(), false);
  t.step();
  EXPECT_EQ(arm.transform().localPosition(), Vec3(5, 0, 0)) << "found when it comes";
  t.engine.destroy(arm);
  // One step passes with no Arm at all, so the animator has to cope with the gap as well as with
  // the replacement.
  t.step();
  Object& newArm = t.engine.createObject("Arm");
  newArm.transform().setParent(&rider.transform(), false);
  t.step();
  EXPECT_EQ(newArm.transform().localPosition(), Vec3(5, 0, 0)) << "the new arm takes the old one's keys";
}

TEST_F(AnimatorTest, PlayStartsAStateFromItsStart) {
  t.step(4);
  // Normalized time is the share of the state's length: 0.4 s of Idle's 1 s.
  EXPECT_NEAR(animator->normalizedTime(0), 0.4f, 1e-4f);
  animator->play("Idle");  // the state it is in: back to the start
  // play() resets the time at once, without waiting for a step, so an exact zero can be expected.
  EXPECT_EQ(animator->normalizedTime(0), 0);
  t.step();
  EXPECT_NEAR(rider.transform().localPosition().y, 0.1f, 1e-4f);
  animator->play("Walk", 0, 0.25f);
  EXPECT_EQ(animator->currentState(0), "Walk");
  // The third argument of play() is a normalized time: 0.25 of Walk's 2 s is 0.5 s.
  EXPECT_NEAR(animator->stateTime(0), 0.5f, 1e-6f);
}

TEST_F(AnimatorTest, PlayFindsTheFirstLayerWithTheState) {
  animator->play("Dead");
  EXPECT_EQ(animator->currentState(0), "Dead");
  // Layer 1 has a Dead state too, but without a layer argument the search ends at the first match,
  // so Wave goes on.
  EXPECT_EQ(animator->currentState(1), "Wave");
  animator->play("Dead", 1);
  EXPECT_EQ(animator->currentState(1), "Dead");

  Log::clear();
  animator->play("Fly");
  // Wave exists only in layer 1. Naming layer 0 limits the search to it, so the call warns and
  // changes nothing.
  animator->play("Wave", 0);
  EXPECT_EQ(animator->currentState(0), "Dead");
  EXPECT_EQ(Log::count(LogChannel::Warning, "Animator on 'Rider' has no state 'Fly'"), 1u);
  EXPECT_EQ(Log::count(LogChannel::Warning, "Animator on 'Rider' has no state 'Wave' in layer 0"), 1u);
}

TEST_F(AnimatorTest, ParametersReadAndWrite) {
  EXPECT_FLOAT_EQ(animator->getFloat("speed"), 0);
  EXPECT_EQ(animator->getInt("gear"), 2);
  EXPECT_TRUE(animator->getBool("grounded"));
  // A trigger can be read as a bool, and it is false until it is set.
  EXPECT_FALSE(animator->getBool("jump"));
  animator->setFloat("speed", 42.5f);
  animator->setInt("gear", 3);
  animator->setFloat("gear", 4.8f);  // an int keeps whole numbers
  animator->setBool("grounded", false);
  animator->setTrigger("jump");
  EXPECT_FLOAT_EQ(animator->getFloat("speed"), 42.5f);
  // 4.8 is cut to 4, not rounded to 5.
  EXPECT_EQ(animator->getInt("gear"), 4);
  EXPECT_FALSE(animator->getBool("grounded"));
  EXPECT_TRUE(animator->getBool("jump"));
  animator->resetTrigger("jump");
  EXPECT_FALSE(animator->getBool("jump"));
  animator->setFloat("speed", std::nanf(""));
  // NaN is ignored and the parameter keeps its last value.
  EXPECT_FLOAT_EQ(animator->getFloat("speed"), 42.5f);
}

TEST_F(AnimatorTest, UnknownParametersWarnOnceAndAreNotMade) {
  Log::clear();
  animator->setFloat("rpm", 1);
  animator->setFloat("rpm", 2);
  EXPECT_FALSE(animator->hasParameter("rpm"));
  EXPECT_EQ(animator->getFloat("rpm"), 0);
  // Two writes give one warning. The text names the calling method, so only the setFloat message
  // is counted here.
  EXPECT_EQ(Log::count(LogChannel::Warning, "Animator on 'Rider' has no parameter 'rpm' (setFloat)"), 1u);
}

TEST_F(AnimatorTest, TheDumpShowsStatesAndParameters) {
  animator->setFloat("speed", 12);
  animator->setBool("isDead", true);
  animator->play("Walk");
  t.step();
  auto d = dump();
  EXPECT_EQ(d["path"], "Rider");
  EXPECT_EQ(d["enabled"], true);
  EXPECT_EQ(d["layers"][0]["state"], "Walk");
  EXPECT_EQ(d["layers"][1]["state"], "Wave");
  EXPECT_EQ(d["parameters"]["speed"], 12.0);
  EXPECT_EQ(d["parameters"]["gear"], 2);
  EXPECT_EQ(d["parameters"]["isDead"], true);
  // A trigger is dumped as a plain bool, so parameterTypes is needed to tell it from a real one.
  EXPECT_EQ(d["parameters"]["jump"], false);
  EXPECT_EQ(d["parameterTypes"]["jump"], "trigger");
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsStill) {
  animator->setEnabled(false);
  t.step(5);
  EXPECT_EQ(animator->stateTime(0), 0);
  EXPECT_EQ(dump()["enabled"], false);
  animator->setEnabled(true);
  t.step(5);
  // Five steps after being enabled give 0.5 s, not 1 s: the time spent disabled is not made up.
  EXPECT_NEAR(animator->stateTime(0), 0.5f, 1e-4f);
}

TEST_F(AnimatorTest, TheAuthoredEnabledFlagHoldsItBack) {
  Object& other = t.engine.createObject("Tree");
  std::string error;
  auto c = readAnimator(Json::parse(R"({"enabled": false, "states": [{"name": "Sway", "length": 1}]})"), error);
  ASSERT_TRUE(c) << error;
  auto& a = static_cast<Animator&>(other.addComponent(std::move(c)));
  // The flag is already off when the component is attached, so not even the first step may advance
  // it.
  EXPECT_FALSE(a.enabled());
  t.step(3);
  EXPECT_EQ(a.stateTime(0), 0);
}

TEST_F(AnimatorTest, ExitTimesAndConditionsMoveBetweenStates) {
  std::string error;
  Object& o = t.engine.createObject("Dummy");
  // The transitions cover the three ways out of a state: several conditions together, a single
  // trigger, and an exit time with no condition.
  auto c = readAnimator(Json::parse(R"({
    "states": [
      {"name": "Ride", "length": 1, "loop": true, "transitions": [
        {"to": "Fall", "conditions": [{"parameter": "grounded", "mode": "ifNot"}, {"parameter": "speed", "mode": "greater", "threshold": 5}]},
        {"to": "Jump", "conditions": [{"parameter": "jump"}]}]},
      {"name": "Jump", "length": 1, "transitions": [{"to": "Ride", "exitTime": 1}]},
      {"name": "Fall", "length": 1}],
    "parameters": {"grounded": true, "speed": 0.0, "jump": "trigger"}})"),
                        error);
  ASSERT_TRUE(c) << error;
  auto& a = static_cast<Animator&>(o.addComponent(std::move(c)));
  a.setTrigger("jump");
  t.step();
  EXPECT_EQ(a.currentState(), "Jump");
  EXPECT_FALSE(a.getBool("jump")) << "the transition used the trigger up";
  // Ten steps of 0.1 s play Jump's 1 s through and so reach its exit time of 1.
  t.step(10);
  EXPECT_EQ(a.currentState(), "Ride") << "back once Jump has played out";
  a.setBool("grounded", false);
  t.step();
  // grounded is now false, which meets ifNot, but speed is still 0 and not above 5.
  EXPECT_EQ(a.currentState(), "Ride") << "every condition must hold";
  a.setFloat("speed", 6);
  t.step();
  EXPECT_EQ(a.currentState(), "Fall");
}

// Each row is scene data with one mistake. Reading must fail, and the error must contain the given
// text so that an author can find the field.
TEST(AnimatorFields, BadSceneDataIsReportedByField) {
  struct Case {
    const char* json;
    const char* mentions;
  } cases[] = {
      {R"({"parameters": {"x": "sometimes"}})", "parameters: x:"},
      {R"({"parameters": {"x": {"type": "vector"}}})", "unknown parameter type 'vector'"},
      {R"({"parameters": [1, 2]})", "parameters: expected {name: value}"},
      {R"({"states": [{"name": "A", "keys": [{"path": "", "time": 0, "colour": [1, 0, 0]}]}]})", "unknown field 'colour'"},
      {R"({"states": [{"name": "A", "keys": [{"time": -1}]}]})", "time:"},
      {R"({"states": [{"name": "A", "keys": [{"position": [1, 2]}]}]})", "position:"},
      {R"({"states": [{"name": "A", "transitions": [{"to": "B", "conditions": [{"parameter": "p", "mode": "sometimes"}]}]}]})",
       "unknown value 'sometimes'"},
      {R"({"bones": {"tail": "Tail"}})", "unknown field 'tail'"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(readAnimator(Json::parse(c.json), error)) << c.json;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.json << " -> " << error;
  }
}

namespace {
// Holds the rider's left hand on a handlebar during the IK pass.
struct HandOnBar : Component {
  Vec3 bar{1, 1, 1};
  float weight = 1;
  // Counts the calls, so the test can tell how often the pass ran and for which object.
  int passes = 0;
  void onIkPass() override {
    ++passes;
    // The pointer is used without a check, because the pass reaches only objects that carry an
    // animator. The stranger object in the test below has none and must get no call.
    auto* a = getComponent<Animator>();
    a->setIKPosition(AvatarIKGoal::LeftHand, bar);
    a->setIKPositionWeight(AvatarIKGoal::LeftHand, weight);
    a->setIKRotation(AvatarIKGoal::LeftHand, Quat::euler(0, 90, 0));
    a->setIKRotationWeight(AvatarIKGoal::LeftHand, weight);
    a->setLookAtPosition({0, 2, 10});
    a->setLookAtWeight(1);
  }
};
}  // namespace

TEST_F(AnimatorTest, IkGoalsMoveTheLimbs) {
  auto& ik = rider.addComponent<HandOnBar>();
  Object& elsewhere = t.engine.createObject("Elsewhere");
  auto& stranger = elsewhere.addComponent<HandOnBar>();
  // Unturned, the head would already face the goal at z 10 and the look-at check would pass
  // without any effect. Turned by 90 degrees, it has to be moved.
  head.transform().setLocalEulerAngles({0, 90, 0});
  t.step();
  EXPECT_EQ(ik.passes, 1);
  EXPECT_EQ(stranger.passes, 0) << "only the animator's own object hears its IK pass";
  EXPECT_NEAR(distance(hand.transform().position(), {1, 1, 1}), 0, 1e-4f);
  EXPECT_NEAR(angle(hand.transform().rotation(), Quat::euler(0, 90, 0)), 0, 0.1f);
  EXPECT_NEAR(distance(head.transform().forward(), (Vec3(0, 2, 10) - head.transform().position()).normalized()), 0, 1e-3f)
      << "the head looks at the goal";
  EXPECT_EQ(animator->getIKPositionWeight(AvatarIKGoal::LeftHand), 1);

  // Half weight blends halfway between the animated pose and the goal, frame after frame.
  ik.weight = 0.5f;
  // Each step must blend from the fresh animated pose. Blending from the previous result would
  // creep closer, leaving 1/2, then 1/4, then 1/8 of the way.
  t.step(3);
  // The unkeyed hand rests 1 ahead of the arm. After four steps Idle has raised the rider to 0.4,
  // so rest is (5, 0.4, 1) and halfway to the bar is (3, 0.7, 1).
  Vec3 rest = rider.transform().transformPoint({0, 0, 1}) + Vec3(5, 0, 0);  // Wave keys the arm at x 5
  Vec3 expected = lerp(rest, Vec3(1, 1, 1), 0.5f);
  EXPECT_NEAR(distance(hand.transform().position(), expected), 0, 1e-3f);

  animator->setEnabled(false);
  t.step();
  // One pass from the first step and three from the half-weight steps. The step with the animator
  // disabled adds none.
  EXPECT_EQ(ik.passes, 4);
}

TEST_F(AnimatorTest, IkWeightsStayWithinZeroAndOne) {
  animator->setIKPositionWeight(AvatarIKGoal::RightFoot, 7);
  EXPECT_EQ(animator->getIKPositionWeight(AvatarIKGoal::RightFoot), 1);
  animator->setIKRotationWeight(AvatarIKGoal::RightFoot, -2);
  EXPECT_EQ(animator->getIKRotationWeight(AvatarIKGoal::RightFoot), 0);
  animator->setIKPositionWeight(AvatarIKGoal::RightFoot, std::nanf(""));
  // NaN becomes 0 and replaces the earlier weight of 1, unlike setFloat, which keeps the old
  // value.
  EXPECT_EQ(animator->getIKPositionWeight(AvatarIKGoal::RightFoot), 0);
  // A goal for a limb the animator does not name moves nothing.
  animator->setIKPosition(AvatarIKGoal::RightFoot, {9, 9, 9});
  // The bones in kRider name only the left hand and the head, so even full weight on the right
  // foot has no object to move.
  animator->setIKPositionWeight(AvatarIKGoal::RightFoot, 1);
  t.step();
  EXPECT_NE(hand.transform().position(), Vec3(9, 9, 9));
}
