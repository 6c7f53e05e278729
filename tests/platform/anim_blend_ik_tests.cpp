// Animators blending poses by a float parameter, cross-fading on a bool transition, and solving
// arms as two-bone chains that reach their goals.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "support/field_reading.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

const Json kLeanAndJump = Json::parse(R"({
  "states": [
    {"name": "Ride", "length": 1, "loop": true, "blendParameter": "right",
     "motions": [
       {"threshold": -1, "keys": [{"path": "Torso", "time": 0, "rotation": [0, 0, 30], "position": [0, 0, 0]}]},
       {"threshold": 0, "keys": [{"path": "Torso", "time": 0, "rotation": [0, 0, 0], "position": [0, 0, 0]}]},
       {"threshold": 1, "keys": [{"path": "Torso", "time": 0, "rotation": [0, 0, -30], "position": [0, 0, 0]}]}],
     "transitions": [{"to": "Air", "duration": 0.2, "conditions": [{"parameter": "grounded", "mode": "ifNot"}]}]},
    {"name": "Air", "length": 1, "loop": true,
     "keys": [{"path": "Torso", "time": 0, "rotation": [0, 0, 0], "position": [0, 1, 0]}],
     "transitions": [{"to": "Ride", "duration": 0.2, "conditions": [{"parameter": "grounded", "mode": "if"}]}]}
  ],
  "parameters": {"right": 0.0, "grounded": true},
  "bones": {"leftHand": "Torso/UpperArm/LowerArm/Hand"}
})");

// Hands its fields to the Animator in each IK pass, so a test changes them between steps and the
// next step solves with the new values. It must sit on the same object as the Animator.
struct Reach : Component {
  Vec3 goal;
  float weight = 1;
  Vec3 hint;
  float hintWeight = 0;
  void onIkPass() override {
    auto* a = getComponent<Animator>();
    a->setIKPosition(AvatarIKGoal::LeftHand, goal);
    a->setIKPositionWeight(AvatarIKGoal::LeftHand, weight);
    a->setIKHintPosition(AvatarIKHint::LeftElbow, hint);
    a->setIKHintPositionWeight(AvatarIKHint::LeftElbow, hintWeight);
  }
};

struct BlendAndIk : ::testing::Test {
  test::TestEngine t{0.05};
  Object& rider = t.engine.createObject("Rider");
  Object& torso = t.engine.createObject("Torso");
  Object& upper = t.engine.createObject("UpperArm");
  Object& lower = t.engine.createObject("LowerArm");
  Object& hand = t.engine.createObject("Hand");
  Animator* animator = nullptr;

  void SetUp() override {
    t.engine.addSystem(std::make_unique<AnimationSystem>(t.engine));
    // The names and the nesting must match the paths in the JSON, which start below the rider, the
    // object that holds the Animator.
    torso.transform().setParent(&rider.transform());
    upper.transform().setParent(&torso.transform());
    lower.transform().setParent(&upper.transform());
    hand.transform().setParent(&lower.transform());
    upper.transform().setLocalPosition({0.2f, 0.5f, 0});
    lower.transform().setLocalPosition({0, -0.3f, 0});  // a 0.3 m upper arm hanging down
    hand.transform().setLocalPosition({0, -0.25f, 0});  // a 0.25 m forearm
    std::string error;
    auto c = test::readComponent("Animator", kLeanAndJump, error);
    // Stops the setup with the reader's message before the component pointer is used.
    ASSERT_TRUE(c) << error;
    animator = static_cast<Animator*>(&rider.addComponent(std::move(c)));
  }
  // Euler angles may come back in 0 to 360, so a roll of -15 can read as 345; 345 - 360 gives -15
  // again, which compares directly with the thresholds' angles.
  float torsoRoll() const {
    float z = torso.transform().localEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }
};

}  // namespace

TEST_F(BlendAndIk, APoseBlendFollowsItsFloatParameter) {
  struct Case {
    float right, roll;
  };
  // 0.5 lies halfway between the motions at 0 and 1, giving half of -30, and -0.25 lies a quarter
  // of the way to -1, giving 7.5. 2 and -3 lie beyond the outer thresholds and hold the outer
  // poses.
  for (Case c : {Case{0, 0}, Case{0.5f, -15}, Case{1, -30}, Case{2, -30}, Case{-0.25f, 7.5f}, Case{-3, 30}}) {
    animator->setFloat("right", c.right);
    t.step();
    EXPECT_NEAR(torsoRoll(), c.roll, 0.05f) << "right " << c.right;
  }
}

TEST_F(BlendAndIk, ABoolTransitionCrossFadesOverItsDuration) {
  t.step();
  animator->setBool("grounded", false);
  t.step();  // the transition is taken; no time has passed in the new state
  EXPECT_EQ(animator->currentState(), "Air");
  EXPECT_TRUE(animator->isInTransition());
  EXPECT_NEAR(torso.transform().localPosition().y, 0, 1e-4f);
  t.step(2);  // 0.1 s of the 0.2 s fade
  EXPECT_NEAR(torso.transform().localPosition().y, 0.5f, 1e-3f);
  // Five steps after the transition make 0.25 s, more than the 0.2 s fade.
  t.step(3);
  EXPECT_FALSE(animator->isInTransition());
  EXPECT_NEAR(torso.transform().localPosition().y, 1, 1e-4f);
  animator->setBool("grounded", true);
  // The first of these steps only takes the transition and the other two add 0.1 s, so the height
  // has come halfway down from 1.
  t.step(3);
  EXPECT_EQ(animator->currentState(), "Ride");
  EXPECT_NEAR(torso.transform().localPosition().y, 0.5f, 1e-3f) << "and back the same way";
}

TEST_F(BlendAndIk, TwoBoneChainsReachTheirGoalBendingTowardsTheHint) {
  auto& reach = rider.addComponent<Reach>();
  // Taken before any step; it stays valid because with "right" at 0 the Ride pose neither turns
  // nor moves Torso.
  Vec3 shoulder = upper.transform().position();
  reach.goal = shoulder + Vec3(0, -0.2f, 0.3f);  // within reach: 0.36 m away
  reach.hint = shoulder + Vec3(0, 0, -1);        // elbow backwards
  reach.hintWeight = 1;
  for (int i = 0; i < 3; ++i) {
    t.step();
    EXPECT_NEAR((hand.transform().position() - reach.goal).magnitude(), 0, 1e-3f) << "frame " << i;
  }
  EXPECT_NEAR((lower.transform().position() - shoulder).magnitude(), 0.3f, 1e-4f) << "bone lengths kept";
  EXPECT_NEAR((hand.transform().position() - lower.transform().position()).magnitude(), 0.25f, 1e-4f);
  // 0.15 is the depth of the midpoint between shoulder and goal. With these lengths the elbow lies
  // about 0.07 in front of the shoulder when bent back and about 0.30 when bent forward.
  EXPECT_LT(lower.transform().position().z, shoulder.z + 0.15f) << "the elbow bends towards the hint";

  // Out of reach: the arm points straight at the goal.
  reach.goal = shoulder + Vec3(0, 0, 2);
  t.step();
  Vec3 along = (hand.transform().position() - shoulder).normalized();
  EXPECT_NEAR(dot(along, Vec3(0, 0, 1)), 1, 1e-3f);
  // A fully stretched arm is 0.3 + 0.25 m long.
  EXPECT_NEAR((hand.transform().position() - shoulder).magnitude(), 0.55f, 1e-3f);

  // Half weight: halfway between the animated hand and the goal.
  reach.goal = shoulder + Vec3(0, -0.2f, 0.3f);
  reach.weight = 0.5f;
  t.step();
  // Where the hand hangs with no IK, a whole arm's length below the shoulder. Halfway from there
  // to the goal is 0.375 down and 0.15 forward, which the arm can reach.
  Vec3 rest = shoulder + Vec3(0, -0.55f, 0);
  EXPECT_NEAR((hand.transform().position() - lerp(rest, reach.goal, 0.5f)).magnitude(), 0, 1e-3f);
}
