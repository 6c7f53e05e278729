// The orbit camera: pointer and wheel steering, pitch limits, and closing in on obstacles.
#include <gtest/gtest.h>

#include "cameras/camera_rig.h"
#include "cameras/orbit_camera.h"

using platform::Quat;
using platform::Vec3;

namespace {

// Drives a MouseOrbit one frame at a time through simulated axes and reads back its yaw, pitch,
// radius and position. Each test builds its own OrbitScene, so no steering carries over from one
// to the next. Expected positions use the formula that also places the camera at the start: the
// target plus a rotation applied to a vector that reaches back along z by the radius.
const Vec3 kTarget{0, 1, 0};

struct OrbitScene : test::CameraRig {
  // The camera starts on the orbit that matches its own angles, and target and radius are set
  // before any frame runs, so start-up already sees them.
  explicit OrbitScene(float startDistance = 5, Vec3 euler = {}) {
    targetObject = &object("Target", kTarget);
    cam = &cameraObject("Camera", kTarget + Quat::euler(euler) * Vec3{0, 0, -startDistance}, euler);
    orbit = &cam->addComponent<MouseOrbit>();
    orbit->target = platform::Ref<platform::Transform>(targetObject->transform());
    orbit->distance = startDistance;
  }
  // One frame with the axis at value, then back to rest.
  void nudge(const std::string& axisName, float value) {
    // The axis returns to 0 after the frame, so a call is worth one frame of input and later steps
    // add no more steering.
    axis(axisName, value);
    step();
    axis(axisName, 0);
  }
  Vec3 camPos() const { return cam->transform().position(); }

  platform::Object* targetObject;
  platform::Object* cam;
  MouseOrbit* orbit;
};

TEST(OrbitCamera, MouseXForOneFrameTurnsByTwelveDegreesAtTheDefaults) {
  OrbitScene s;
  s.step();
  EXPECT_FLOAT_EQ(s.orbit->yaw(), 0);
  s.nudge("Mouse X", 1);
  EXPECT_NEAR(s.orbit->yaw(), 120 * 5 * 0.02f, 1e-4f);
  s.step(3);
  EXPECT_NEAR(s.orbit->yaw(), 12, 1e-4f);
  Vec3 expected = kTarget + Quat::euler(0, 12, 0) * Vec3{0, 0, -5};
  EXPECT_NEAR(distance(s.camPos(), expected), 0, 1e-4f);
  EXPECT_NEAR(s.cam->transform().eulerAngles().y, 12, 1e-3f);
}

TEST(OrbitCamera, HorizontalSpeedGrowsWithTheRadius) {
  OrbitScene s(10);
  s.nudge("Mouse X", 1);
  // Twice the default radius doubles the turn: 120 * 10 * 0.02 = 24.
  EXPECT_NEAR(s.orbit->yaw(), 24, 1e-4f);
}

TEST(OrbitCamera, PitchStaysWithinItsLimits) {
  struct Case {
    float mouseY;
    float expectedPitch;
  };
  // One unit tilts by 2.4 degrees, so 10 units would reach -24 and stop at -20, and -100 units
  // would reach 240 and stop at 80.
  const Case cases[] = {{1, -2.4f}, {10, -20}, {-100, 80}};
  for (const Case& c : cases) {
    OrbitScene s;
    s.nudge("Mouse Y", c.mouseY);  // pointer up: the camera goes down
    EXPECT_NEAR(s.orbit->pitch(), c.expectedPitch, 1e-4f) << c.mouseY;
  }
}

TEST(OrbitCamera, WheelChangesTheRadiusWithinItsLimits) {
  struct Case {
    float start, wheel, expected;
  };
  // A wheel unit is worth 5 m: 5 - 5 = 0 is held at the minimum of 0.5, and 14 + 5 = 19 at the
  // maximum of 15.
  const Case cases[] = {{10, 1, 5}, {5, 1, 0.5f}, {14, -1, 15}, {5, -0.2f, 6}};
  for (const Case& c : cases) {
    OrbitScene s(c.start);
    s.nudge("Mouse ScrollWheel", c.wheel);
    EXPECT_NEAR(s.orbit->distance, c.expected, 1e-4f) << c.start << " " << c.wheel;
    EXPECT_NEAR(distance(s.camPos(), kTarget), c.expected, 1e-4f);
  }
}

TEST(OrbitCamera, WallOnTheLineShortensTheRadiusAndItStaysShortAfterwards) {
  OrbitScene s(5);
  platform::Object& wall = s.staticBox("Wall", {0, 1, -2.05f}, {10, 10, 0.1f}).gameObject();
  s.step();
  // The wall's near face is 2 m from the target, and 5 - 2 leaves 3.
  EXPECT_NEAR(s.orbit->distance, 3, 1e-3f);
  EXPECT_NEAR(distance(s.camPos(), kTarget), 3, 1e-3f);
  wall.setActive(false);
  s.step(20);
  EXPECT_NEAR(s.orbit->distance, 3, 1e-3f);
  s.nudge("Mouse ScrollWheel", -1);
  // Zooming out starts from the shortened radius: 3 + 5 = 8, not 5 + 5.
  EXPECT_NEAR(s.orbit->distance, 8, 1e-3f);
}

TEST(OrbitCamera, ShorteningNeverTakesTheCameraThroughTheTarget) {
  // The wheel pulls the radius in to 7 while the wall is 10 m out on the line to the camera.
  OrbitScene s(12);
  s.staticBox("Wall", {0, 1, -10.05f}, {10, 10, 0.1f});
  s.nudge("Mouse ScrollWheel", 1);
  // 7 - 10 would be -3, which would put the camera on the far side of the target; the lower limit
  // holds it in front.
  EXPECT_FLOAT_EQ(s.orbit->distance, s.orbit->distanceMin);
  EXPECT_LT(s.camPos().z, kTarget.z);
}

TEST(OrbitCamera, StartsFromTheObjectsYawAndPitch) {
  struct Case {
    Vec3 euler;
    float yaw, pitch;
  };
  // A pitch of -10 must not be taken as 350, which the upper limit would turn into 80.
  const Case cases[] = {{{30, 45, 0}, 45, 30}, {{-10, 200, 0}, 200, -10}};
  for (const Case& c : cases) {
    OrbitScene s(5, c.euler);
    s.step();
    EXPECT_NEAR(s.orbit->yaw(), c.yaw, 1e-3f);
    EXPECT_NEAR(s.orbit->pitch(), c.pitch, 1e-3f);
    EXPECT_NEAR(distance(s.camPos(), kTarget + Quat::euler(c.euler) * Vec3{0, 0, -5}), 0, 1e-3f);
  }
}

TEST(OrbitCamera, FreezesTheRotationOfItsOwnBody) {
  OrbitScene s;
  auto& body = s.cam->addComponent<platform::RigidBody>();
  body.setUseGravity(false);
  s.step();
  EXPECT_EQ(body.constraints() & platform::RigidbodyConstraints::FreezeRotation, platform::RigidbodyConstraints::FreezeRotation);
}

TEST(OrbitCamera, DoesNothingWithoutATarget) {
  OrbitScene s;
  s.engine.destroy(*s.targetObject);
  s.step();
  // The position is taken after a frame without the target, so the comparison covers only the two
  // nudges.
  Vec3 p = s.camPos();
  s.nudge("Mouse X", 1);
  s.nudge("Mouse ScrollWheel", 1);
  EXPECT_EQ(s.camPos(), p);
  EXPECT_FLOAT_EQ(s.orbit->distance, 5);
}

TEST(OrbitCamera, ClampAngleBringsBackOneTurnThenLimits) {
  struct Case {
    float angle, min, max, expected;
  };
  // Only one turn is taken off: 725 becomes 365, which stands because the limit here is 1000.
  const Case cases[] = {
      {-370, -360, 360, -10}, {370, -360, 360, 10},    {-25, -20, 80, -20},
      {90, -20, 80, 80},      {725, -1000, 1000, 365}, {40, -20, 80, 40},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(MouseOrbit::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
}

}  // namespace
