// Joints: hinges and cone-twist joints between two bodies or to the world hold together, keep
// their limits, switch off with their component and let go cleanly when a body leaves.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/joints.h"
#include "support/physics_scene.h"

using namespace platform;

namespace {

class Joints : public ::testing::Test {
 public:
  test::PhysicsScene scene;
};

float angleAbout(Quat q, Vec3 axis) {
  Vec3 e = q.eulerAngles();
  float a = axis.x != 0 ? e.x : (axis.y != 0 ? e.y : e.z);
  return a > 180 ? a - 360 : a;
}

}  // namespace

TEST_F(Joints, APendulumOnAWorldHingeSwingsAboutItsPivot) {
  RigidBody& bob = scene.dynamicBox("Bob", {1, 5, 0}, {0.2f, 0.2f, 0.2f}, 2);
  auto& hinge = bob.gameObject().addComponent<HingeJoint>();
  hinge.anchor = {-1, 0, 0};  // the pivot at (0, 5, 0)
  hinge.axis = {0, 0, 1};
  scene.seconds(2);
  EXPECT_TRUE(hinge.inForce());
  Vec3 p = bob.transform().position();
  EXPECT_NEAR((p - Vec3(0, 5, 0)).magnitude(), 1, 0.02f) << "held at the arm's length";
  EXPECT_NEAR(p.z, 0, 1e-3f) << "swings in the hinge's plane only";
  EXPECT_LT(p.y, 5) << "it swung down";
}

TEST_F(Joints, TwoBodiesOnALimitedHingeStayJoinedWithinTheLimit) {
  RigidBody& upper = scene.dynamicBox("Upper", {0, 5, 0}, {0.2f, 0.2f, 1}, 1);
  upper.setIsKinematic(true);
  RigidBody& lower = scene.dynamicBox("Lower", {0, 5, 1}, {0.2f, 0.2f, 1}, 1);
  auto& knee = lower.gameObject().addComponent<HingeJoint>();
  knee.connectedBody = upper;
  knee.anchor = {0, 0, -0.5f};
  knee.axis = {1, 0, 0};
  knee.useLimits = true;
  knee.minAngle = -30;
  knee.maxAngle = 30;
  scene.seconds(3);
  Vec3 joint = lower.transform().transformPoint({0, 0, -0.5f});
  EXPECT_NEAR((joint - Vec3(0, 5, 0.5f)).magnitude(), 0, 0.02f);
  float bend = std::fabs(angleAbout(lower.transform().rotation(), {1, 0, 0}));
  EXPECT_NEAR(bend, 30, 3) << "it hangs on the limit instead of falling straight down";
}

TEST_F(Joints, ConeTwistKeepsASwingConeAndDisablingLetsGo) {
  RigidBody& torso = scene.dynamicBox("Torso", {0, 5, 0}, {0.4f, 0.6f, 0.2f}, 10);
  torso.setIsKinematic(true);
  RigidBody& arm = scene.dynamicBox("Arm", {0.5f, 5, 0}, {0.6f, 0.1f, 0.1f}, 1);
  auto& shoulder = arm.gameObject().addComponent<ConeTwistJoint>();
  shoulder.connectedBody = torso;
  shoulder.anchor = {-0.3f, 0, 0};
  shoulder.axis = {1, 0, 0};
  shoulder.swingLimit = 40;
  scene.seconds(2);
  Vec3 dir = arm.transform().right();
  float swing = std::acos(std::clamp(dot(dir, Vec3(1, 0, 0)), -1.0f, 1.0f)) * 57.29578f;
  EXPECT_NEAR(swing, 40, 4) << "held at the cone's edge";
  EXPECT_NEAR((arm.transform().transformPoint({-0.3f, 0, 0}) - Vec3(0.2f, 5, 0)).magnitude(), 0, 0.02f);
  shoulder.setEnabled(false);
  EXPECT_FALSE(shoulder.inForce());
  scene.seconds(1);
  EXPECT_LT(arm.transform().position().y, 3) << "free, it falls";
}

TEST_F(Joints, ABodyThatLeavesReleasesItsJointsAndOneThatReturnsIsHeldAgain) {
  RigidBody& anchorBody = scene.dynamicBox("Post", {0, 5, 0}, {0.2f, 0.2f, 0.2f}, 1);
  anchorBody.setIsKinematic(true);
  RigidBody& bob = scene.dynamicBox("Bob", {0, 4, 0}, {0.2f, 0.2f, 0.2f}, 1);
  auto& j = bob.gameObject().addComponent<ConeTwistJoint>();
  j.connectedBody = anchorBody;
  j.anchor = {0, 1, 0};
  scene.step();
  EXPECT_TRUE(j.inForce());
  anchorBody.gameObject().setActive(false);
  EXPECT_FALSE(j.inForce());
  scene.step(5);
  anchorBody.gameObject().setActive(true);
  scene.step();
  EXPECT_TRUE(j.inForce());
  scene.engine.destroy(anchorBody.gameObject());
  scene.step(5);  // no dangling constraint: the sanitizer build checks this
  EXPECT_FALSE(j.inForce());
  EXPECT_TRUE(bob.transform().position().isFinite());
}

TEST_F(Joints, AChainHeldWhileKinematicAndShapelessStaysJoinedWhenItGoesLimpWithItsColliders) {
  // A rag doll rides kinematic with its colliders off; at the crash the colliders come on (moving
  // each part's centre of mass) and the parts go dynamic at speed. The joints hold where the
  // parts stood when they first held, not where the old centre of mass put them.
  RigidBody& root = scene.dynamicBox("Root", {0, 5, 0}, {0.3f, 0.2f, 0.2f}, 10);
  Object& armO = scene.engine.createObject("Arm");
  armO.transform().setParent(&root.transform(), false);
  armO.transform().setLocalPosition({0.3f, 0, 0});
  auto& box = armO.addComponent<BoxCollider>();
  box.setSize({0.3f, 0.1f, 0.1f});
  box.setCenter({0.15f, 0, 0});
  RigidBody& arm = armO.addComponent<RigidBody>();
  arm.setMass(2);
  auto& j = armO.addComponent<ConeTwistJoint>();
  j.connectedBody = root;
  root.setIsKinematic(true);
  arm.setIsKinematic(true);
  box.setEnabled(false);
  for (int i = 0; i < 10; ++i) {
    root.transform().setPosition({0, 5, i * 0.2f});
    scene.step();
  }
  ASSERT_TRUE(j.inForce());
  box.setEnabled(true);
  root.setIsKinematic(false);
  arm.setIsKinematic(false);
  root.setVelocity({0, 0, 20});
  arm.setVelocity({0, 0, 20});
  float worst = 0;
  for (int i = 0; i < 30; ++i) {
    scene.step();
    worst = std::max(worst, (armO.transform().localPosition() - Vec3(0.3f, 0, 0)).magnitude());
  }
  EXPECT_TRUE(j.inForce());
  EXPECT_LT(worst, 0.01f) << "the pivot stays where it was";
}

TEST_F(Joints, AFastJoinedPairStopsTogetherAtAWallInsteadOfLeavingTheLimbBehind) {
  // A light arm ahead of a heavy torso at 20 m/s: the arm meets the wall first, in the middle of a
  // step, and is stopped short there by the sweep against static geometry; the torso comes with it.
  Physics::setGravity({0, 0, 0});
  scene.staticBox("Wall", {0, 1, 3}, {4, 4, 0.3f});
  RigidBody& torso = scene.dynamicBox("Torso", {0, 1, 0}, {0.4f, 0.4f, 0.4f}, 10);
  RigidBody& arm = scene.dynamicBox("Arm", {0, 1, 0.45f}, {0.1f, 0.1f, 0.5f}, 1);
  auto& shoulder = arm.gameObject().addComponent<ConeTwistJoint>();
  shoulder.connectedBody = torso;
  shoulder.anchor = {0, 0, -0.25f};
  shoulder.axis = {0, 0, 1};
  scene.step();
  for (RigidBody* b : {&torso, &arm}) b->setVelocity({0, 0, 20});
  float widest = 0;
  for (int i = 0; i < 50; ++i) {
    scene.step();
    Vec3 onArm = arm.transform().transformPoint(shoulder.anchor);
    Vec3 onTorso = torso.transform().transformPoint({0, 0, 0.2f});
    widest = std::max(widest, (onArm - onTorso).magnitude());
  }
  EXPECT_LT(arm.transform().position().z, 3) << "stopped at the wall";
  EXPECT_LT(widest, 0.15f) << "the joint gives a little in the blow, not a step's travel";
}
