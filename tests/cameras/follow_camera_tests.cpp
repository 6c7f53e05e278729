// The follow camera: damping of distance and height, snapping behind the target, aiming and the
// head clamp, and the shared target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "cameras/camera_rig.h"
#include "cameras/follow_camera.h"
#include "cameras/follow_target_on_start.h"
#include "platform/data/player_settings.h"
#include "platform/data/registry.h"
#include "support/case_names.h"

using platform::Quat;
using platform::Vec3;

namespace {

// A target and a camera that follows it. SetTarget() sets the one target that all follow cameras
// share, so building a scene replaces whatever target was set before.
struct FollowScene : test::CameraRig {
  FollowScene(Vec3 targetPosition, float targetYaw, Vec3 cameraPosition, Vec3 cameraEuler = {}) {
    targetObject = &object("Target", targetPosition);
    targetObject->transform().setEulerAngles({0, targetYaw, 0});
    cam = &cameraObject("Camera", cameraPosition, cameraEuler);
    follow = &cam->addComponent<SmoothCameraFollow>();
    follow->SetTarget(targetObject->transform());
  }
  Vec3 camPos() const { return cam->transform().position(); }
  float camYaw() const { return cam->transform().eulerAngles().y; }

  platform::Object* targetObject;
  platform::Object* cam;
  SmoothCameraFollow* follow;
};

TEST(FollowCamera, SettlesAtDistanceAndHeightTiltedDownTowardsARestingTarget) {
  // The camera starts about 8.5 m away horizontally and must close in to 4 m. Its final height of
  // 1.5 is the target's 0.5 plus 1.
  FollowScene s({2, 0.5f, 3}, 0, {5, 4, -5});
  Vec3 bearing = Vec3{3, 0, -8}.normalized();
  s.seconds(5);
  Vec3 p = s.camPos();
  EXPECT_NEAR(test::horizontalDistance(p, {2, 0.5f, 3}), 4.0f, 1e-3f);
  EXPECT_NEAR(p.y, 1.5f, 1e-3f);
  // Roughly its old bearing: x and z are damped separately, so the approach bends a little.
  Vec3 now = Vec3{p.x - 2, 0, p.z - 3}.normalized();
  // A dot product of 0.99 allows the bearing to turn by about eight degrees.
  EXPECT_GT(dot(now, bearing), 0.99f);
  // Tilted down by arctan(1 / 4), facing the target.
  EXPECT_NEAR(s.cam->transform().eulerAngles().x, std::atan(0.25f) * platform::kRad2Deg, 0.01f);
  EXPECT_NEAR(s.cam->transform().eulerAngles().x, 14.04f, 0.01f);
  Vec3 seen = s.cam->getComponent<platform::Camera>()->worldToViewportPoint({2, 0.5f, 3});
  EXPECT_NEAR(seen.x, 0.5f, 1e-4f);
  EXPECT_LT(seen.y, 0.5f);  // below the centre: the camera looks over it
  EXPECT_FALSE(s.follow->snapping());
}

// The Options screen's camera distance and field of view: 1.5 times as far, 15 degrees wider.
TEST(FollowCamera, FollowsThePlayersCameraDistanceAndFieldOfView) {
  platform::PlayerSettings options;
  ASSERT_TRUE(options.set("cameraDistance", 1.5f));
  ASSERT_TRUE(options.set("fieldOfView", 75.0f));
  // Installed only after the asserts, since a failed assert leaves the test at once and would skip
  // the reset at its end. It also comes before the scene is built, so the camera starts with these
  // options.
  platform::PlayerSettings::setInstance(&options);
  FollowScene s({2, 0.5f, 3}, 0, {5, 4, -5});
  s.seconds(5);
  EXPECT_NEAR(test::horizontalDistance(s.camPos(), {2, 0.5f, 3}), 6.0f, 1e-3f);
  EXPECT_FLOAT_EQ(s.cam->getComponent<platform::Camera>()->fieldOfView, 75);  // its own 60, widened once
  // `options` is a local object, so the shared pointer to it must be cleared before the test
  // returns.
  platform::PlayerSettings::setInstance(nullptr);
}

TEST(FollowCamera, HeightApproachesAtUpToMaxSpeed) {
  FollowScene s({0, 0, 0}, 0, {0, 30, -4});
  float fastest = 0, last = 30;
  // 250 frames are 5 s, while the 29 m drop from 30 to 1 takes at least 2.9 s at 10 m/s.
  for (int i = 0; i < 250; ++i) {
    s.step();
    fastest = std::max(fastest, last - s.camPos().y);
    last = s.camPos().y;
  }
  EXPECT_LE(fastest, 10 * 0.02f + 1e-3f);
  // The upper bound alone would also accept a camera that creeps down. At least 0.19 m in some
  // frame shows that the limit of 0.2 m is really reached.
  EXPECT_GT(fastest, 10 * 0.02f * 0.95f);
  EXPECT_NEAR(s.camPos().y, 1, 1e-2f);
}

TEST(FollowCamera, CameraStraightAboveTheTargetAimsAtTheTargetCentre) {
  // With x and z equal to the target's there is no horizontal direction to normalise, which could
  // turn the rotation into NaN. The camera should only sink to 1 m above the target.
  FollowScene s({1, 0, 2}, 0, {1, 6, 2});
  s.step();
  Vec3 p = s.camPos();
  EXPECT_FLOAT_EQ(p.x, 1);
  EXPECT_FLOAT_EQ(p.z, 2);
  EXPECT_LT(p.y, 6);
  EXPECT_TRUE(s.cam->transform().rotation().isFinite());
  s.seconds(3);
  EXPECT_FLOAT_EQ(s.camPos().x, 1);
  EXPECT_NEAR(s.camPos().y, 1, 1e-3f);
  EXPECT_TRUE(s.cam->transform().rotation().isFinite());
}

TEST(FollowCamera, TargetShowingTooHighLiftsTheViewBackToTheClampHeight) {
  // The camera starts where it would settle, 4 m away and 1 m up, so the target's leap is what
  // changes the view.
  FollowScene s({0, 0, 0}, 0, {0, 1, -4});
  s.seconds(2);
  // The target leaps up: at the fixed downward tilt it would show far above the screen.
  s.targetObject->transform().setPosition({0, 3, 0});
  // A single frame, so that the damped height has not caught up and the tilt has to bring the
  // target back into view.
  s.step();
  auto* camera = s.cam->getComponent<platform::Camera>();
  Vec3 seen = camera->worldToViewportPoint({0, 3, 0});
  // Angles are read in the range from 0 to 360, so an upward pitch of 20 degrees appears as 340.
  EXPECT_GT(s.cam->transform().eulerAngles().x, 180);  // now looking up
  EXPECT_NEAR(seen.y, s.follow->clampHeadPositionScreenSpace, 0.03f);
  EXPECT_NEAR(seen.x, 0.5f, 1e-4f);
}

TEST(FollowCamera, HeadClampAtMidScreenLeavesTheTiltAlone) {
  // Both estimate rays coincide: no lift, and no broken rotation.
  FollowScene s({0, 3, 0}, 0, {0, 1, -4});
  s.follow->clampHeadPositionScreenSpace = 0.5f;
  s.step(5);
  EXPECT_TRUE(s.cam->transform().rotation().isFinite());
  EXPECT_NEAR(s.cam->transform().eulerAngles().x, 14.04f, 0.01f);
}

TEST(FollowCamera, AngleDistanceWrapsEachAngleFirst) {
  struct Case {
    float a, b, expected;
  };
  // The result is the plain difference of the wrapped angles, not the shorter way round: 359 and 1
  // give 358 rather than 2, and -90 becomes 270 before 0 is subtracted.
  const Case cases[] = {
      {359, 1, 358}, {1, 359, 358}, {361, 1, 0}, {-1, 359, 0}, {90, 0, 90}, {-90, 0, 270}, {720, 0, 0}, {10, 10, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(SmoothCameraFollow::AngleDistance(c.a, c.b), c.expected, 1e-3f) << c.a << " vs " << c.b;
}

struct SnapCase {
  float targetYaw, cameraYaw;
  int direction;  // +1 the yaw grows, -1 it shrinks
};
// Lets gtest print a failing case as its two yaws instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const SnapCase& c) {
  return o << "target yaw " << c.targetYaw << ", camera yaw " << c.cameraYaw;
}

class FollowCameraSnap : public ::testing::TestWithParam<SnapCase> {};

// The camera starts 4 m away at the yaw given, looking at the target.
TEST_P(FollowCameraSnap, SwingsTheShorterWayAndEndsWithinThreeDegrees) {
  const SnapCase c = GetParam();
  // Puts the camera on the circle it settles on, opposite its view direction, so the swing is the
  // main movement left to measure.
  Vec3 behind = Quat::euler(0, c.cameraYaw, 0) * Vec3::back() * 4;
  FollowScene s({0, 0, 0}, c.targetYaw, {behind.x, 1, behind.z}, {0, c.cameraYaw, 0});
  s.button("Fire2", true);
  s.step();
  s.button("Fire2", false);  // letting go does not end the snap
  // Sums signed turns between frames, so crossing from 359 to 1 counts as +2 and the total shows
  // which way the camera really went.
  float travelled = 0, last = c.cameraYaw;
  int frames = 1;
  // The limit of 500 frames, 10 s, keeps a snap that does not end from hanging the test; the
  // assert after the loop then reports it.
  for (; s.follow->snapping() && frames < 500; ++frames) {
    float yaw = s.camYaw();
    float stepTurn = test::turn(last, yaw);
    EXPECT_GE(stepTurn * c.direction, -1e-3f) << "frame " << frames;
    travelled += stepTurn;
    last = yaw;
    s.step();
  }
  // The step that ended the snap also left the loop, so its turn has not been added yet.
  travelled += test::turn(last, s.camYaw());
  ASSERT_FALSE(s.follow->snapping());
  EXPECT_LT(std::fabs(test::turn(s.camYaw(), c.targetYaw)), 3.0f);
  EXPECT_GT(travelled * c.direction, 0);
  // The shorter way is at most 180 degrees; the extra one is tolerance. A swing the long way round
  // would exceed it.
  EXPECT_LT(std::fabs(travelled), 181);
  EXPECT_NEAR(test::horizontalDistance(s.camPos(), {}), 4, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Bearings, FollowCameraSnap,
                         // {0, 270} and {0, 300} come up on a heading of exactly 0 from below.
                         ::testing::Values(SnapCase{0, 90, -1}, SnapCase{0, 270, +1}, SnapCase{90, 0, +1}, SnapCase{200, 100, +1},
                                           SnapCase{1, 350, +1}, SnapCase{350, 5, -1}, SnapCase{0, 300, +1},
                                           SnapCase{359.5f, 10, -1}),
                         [](const auto& info) {
                           // gtest accepts only letters, digits and underscores in test names, so
                           // a yaw such as 359.5 has to be converted first.
                           return "target_" + test::numberName(info.param.targetYaw) + "_camera_" +
                                  test::numberName(info.param.cameraYaw);
                         });

TEST(FollowCamera, SnapAcrossTheSeamGoesOnUntilBothWrappedYawsAgree) {
  // Target at 1 degree, camera coming up from 350: at 359 the two are still 358 apart.
  Vec3 behind = Quat::euler(0, 350, 0) * Vec3::back() * 4;
  FollowScene s({0, 0, 0}, 1, {behind.x, 1, behind.z}, {0, 350, 0});
  s.button("Fire2", true);
  s.step();
  s.button("Fire2", false);
  bool sawHighYawWhileSnapping = false;
  for (int i = 0; i < 500 && s.follow->snapping(); ++i) {
    // From 359 the target at 1 is only 2 degrees away, yet AngleDistance() gives 358, so the snap
    // must still be running beyond 358.5.
    if (s.camYaw() > 358.5f) sawHighYawWhileSnapping = true;
    s.step();
  }
  EXPECT_TRUE(sawHighYawWhileSnapping);
  ASSERT_FALSE(s.follow->snapping());
  float yaw = s.camYaw();
  // Within three degrees of 1 on the wrapped scale means below 4. A camera that stopped at 359
  // would fail here.
  EXPECT_TRUE(yaw < 4) << yaw;
}

TEST(FollowCamera, ExactlyOppositeTurnsThePositiveWay) {
  FollowScene s({0, 0, 0}, 0, {0, 1, -4}, {0, 0, 0});
  // A half turn about y written directly as a quaternion, because Euler angles could round to
  // slightly more or less than 180 and so decide the direction.
  s.targetObject->transform().setRotation(Quat{0, 1, 0, 0});
  // The case is exact: the yaws read 0 and 180.
  ASSERT_EQ(s.targetObject->transform().eulerAngles().y, 180.0f);
  ASSERT_EQ(s.camYaw(), 0.0f);
  s.button("Fire2", true);
  s.step();
  float yaw = s.camYaw();
  EXPECT_GT(yaw, 0);
  // A first step the negative way would wrap to a yaw above 180.
  EXPECT_LT(yaw, 180);
}

TEST(FollowCamera, HoldingFire2KeepsSnappingBehindATurningTarget) {
  Vec3 behind = Quat::euler(0, 60, 0) * Vec3::back() * 4;
  FollowScene s({0, 0, 0}, 0, {behind.x, 1, behind.z}, {0, 60, 0});
  s.button("Fire2", true);
  s.seconds(3);
  // The button is still down, but a camera already behind its target has no swing left to make.
  ASSERT_FALSE(s.follow->snapping());
  // Still held: every frame after a snap ends starts a new one.
  s.targetObject->transform().setEulerAngles({0, 100, 0});
  s.step();
  EXPECT_TRUE(s.follow->snapping());
  s.seconds(3);
  // The plain difference is enough here, since both yaws are far from the seam at 0.
  EXPECT_LT(SmoothCameraFollow::AngleDistance(s.camYaw(), 100), 3.0f);
}

TEST(FollowCamera, NormalModeDoesNotSwingBehindATurningTarget) {
  // The camera starts at its resting place, so any sideways movement later would come from the
  // target's turn.
  FollowScene s({0, 0, 0}, 0, {0, 1, -4});
  s.seconds(1);
  s.targetObject->transform().setEulerAngles({0, 90, 0});
  s.seconds(2);
  EXPECT_NEAR(s.camPos().x, 0, 1e-3f);
  EXPECT_NEAR(s.camPos().z, -4, 1e-3f);
}

TEST(FollowCamera, WithoutATargetTheCameraStaysPut) {
  test::CameraRig rig;
  platform::Object& cam = rig.cameraObject("Camera", {1, 2, 3}, {10, 20, 0});
  Quat before = cam.transform().rotation();
  cam.addComponent<SmoothCameraFollow>();
  ASSERT_EQ(SmoothCameraFollow::currentTarget(), nullptr);  // the last test's target is gone
  rig.step(30);
  EXPECT_EQ(cam.transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(cam.transform().rotation(), before);
}

TEST(FollowCamera, DestroyedTargetLeavesTheCameraWhereItIs) {
  FollowScene s({0, 0, 0}, 0, {0, 5, -10});
  s.step(10);
  Vec3 p;
  Quat r;
  s.engine.destroy(*s.targetObject);
  // The target still exists during this step and may move the camera once more, so the reference
  // pose is taken after it.
  s.step();  // gone at the end of this frame
  p = s.camPos();
  r = s.cam->transform().rotation();
  s.step(20);
  EXPECT_EQ(SmoothCameraFollow::currentTarget(), nullptr);
  EXPECT_EQ(s.camPos(), p);
  EXPECT_EQ(s.cam->transform().rotation(), r);
}

TEST(FollowCamera, TheTargetIsSharedByEveryFollowCamera) {
  FollowScene s({0, 0, 0}, 0, {0, 1, -8});
  platform::Object& second = s.cameraObject("Second", {8, 1, 0});
  // It starts 8 m away on another side, so ending 4 m from the target shows that it follows the
  // target given to the first camera.
  second.addComponent<SmoothCameraFollow>();  // never given a target itself
  s.seconds(4);
  EXPECT_NEAR(test::horizontalDistance(second.transform().position(), {}), 4, 1e-3f);
}

TEST(FollowCamera, FollowTargetOnStartNamesItsObjectAsTheTarget) {
  test::CameraRig rig;
  platform::Object& cam = rig.cameraObject("Camera", {0, 3, -9});
  cam.addComponent<SmoothCameraFollow>();
  platform::Object& car = rig.object("Car", {0, 0.5f, 0});
  car.addComponent<FollowTargetOnStart>();
  // FollowTargetOnStart acts when its object starts, which happens in this first step; before it
  // the camera has no target from this scene.
  rig.step();
  EXPECT_EQ(SmoothCameraFollow::currentTarget(), &car.transform());
  rig.seconds(4);
  EXPECT_NEAR(test::horizontalDistance(cam.transform().position(), {0, 0.5f, 0}), 4, 1e-3f);
  EXPECT_NEAR(cam.transform().position().y, 1.5f, 1e-3f);
}

}  // namespace

namespace {

TEST(FollowCamera, ABindingSetsTheTarget) {
  test::CameraRig rig;
  platform::Object& cam = rig.cameraObject("Camera", {0, 3, -9});
  cam.addComponent<SmoothCameraFollow>();
  platform::Object& car = rig.object("Car", {0, 0, 0});
  std::string error;
  // Calls the method by its registered name, as scene data does. The argument is the whole object,
  // and the call has to turn it into the Transform that is compared below.
  ASSERT_TRUE(platform::callMethod(cam, "SmoothCameraFollow", "SetTarget", platform::Ref<platform::Object>(car), error)) << error;
  EXPECT_EQ(SmoothCameraFollow::currentTarget(), &car.transform());
}

}  // namespace
