// Pointer look, the slow turner and the camera switch.
#include <gtest/gtest.h>

#include <string>

#include "cameras/camera_rig.h"
#include "cameras/camera_switch.h"
#include "cameras/mouse_look.h"
#include "cameras/slow_turner.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"

using platform::Quat;
using platform::Vec3;

namespace {

// Covers three ways of handling a camera: turning an object by pointer, turning it at a fixed
// pace, and choosing which of several cameras is enabled. The look tests hold an axis at a value,
// step some frames and compare the object's rotation with the sum of the steps; angles read from a
// transform pass through signedDegrees, so that 330 compares as -30. The switch tests use
// SwitchScene, which calls operations by name and reads the cameras' enabled flags back as a
// string.
float signedDegrees(float a) { return a > 180 ? a - 360 : a; }

TEST(MouseLook, PitchStaysWithinItsLimitsInBothPitchModes) {
  // Both modes that pitch must give the same numbers, and a fresh rig for each keeps the
  // accumulated pitch apart.
  for (RotationAxes mode : {RotationAxes::MouseXAndY, RotationAxes::MouseY}) {
    test::CameraRig rig;
    platform::Object& o = rig.object("Look", {});
    auto& look = o.addComponent<MouseLook>();
    look.axes = mode;
    rig.axis("Mouse Y", 1);
    rig.step(2);
    // Each frame adds 15 degrees per axis unit, so two frames give 30. The transform holds the
    // opposite sign of pitch().
    EXPECT_FLOAT_EQ(look.pitch(), 30);
    EXPECT_NEAR(signedDegrees(o.transform().localEulerAngles().x), -30, 1e-3f);  // pointer up looks up
    rig.step(10);
    // Ten more frames would add 150; the pitch stops at 60.
    EXPECT_FLOAT_EQ(look.pitch(), 60);
    EXPECT_NEAR(signedDegrees(o.transform().localEulerAngles().x), -60, 1e-3f);
    rig.axis("Mouse Y", -3);
    rig.step(10);
    // At -45 a frame the pitch goes 60, 15, -30 and then stops at -60. It leaves the upper limit
    // at once because the excess input above 60 was not stored.
    EXPECT_FLOAT_EQ(look.pitch(), -60);
    EXPECT_NEAR(signedDegrees(o.transform().localEulerAngles().x), 60, 1e-3f);
  }
}

TEST(MouseLook, YawIsUnlimitedWithBothAxes) {
  test::CameraRig rig;
  platform::Object& o = rig.object("Look", {});
  o.addComponent<MouseLook>();
  rig.axis("Mouse X", 10);  // 150 degrees a frame
  rig.axis("Mouse Y", 1);
  rig.step(5);
  // Five frames of 150 make 750, which the transform reports as 30 after two full turns.
  EXPECT_NEAR(o.transform().localEulerAngles().y, 750 - 720, 1e-2f);
  EXPECT_NEAR(signedDegrees(o.transform().localEulerAngles().x), -60, 1e-2f);
}

TEST(MouseLook, MouseXModeTurnsAboutTheObjectsOwnUpAxis) {
  test::CameraRig rig;
  platform::Object& o = rig.object("Look", {});
  o.transform().setEulerAngles({30, 0, 0});
  Quat start = o.transform().rotation();
  auto& look = o.addComponent<MouseLook>();
  look.axes = RotationAxes::MouseX;
  rig.axis("Mouse X", 2);
  rig.axis("Mouse Y", 5);  // ignored in this mode
  rig.step();
  // Multiplying on the right turns about the object's own, tilted up axis; on the left it would be
  // the world's. The angle is 2 units * 15 = 30.
  Quat expected = start * Quat::angleAxis(30, Vec3::up());
  EXPECT_NEAR(platform::angle(o.transform().rotation(), expected), 0, 1e-2f);
  // The object starts tilted by 30, yet the look's own pitch stays 0, since this mode does not
  // build one up.
  EXPECT_FLOAT_EQ(look.pitch(), 0);
}

TEST(MouseLook, MouseYModeKeepsTheYaw) {
  test::CameraRig rig;
  platform::Object& o = rig.object("Look", {});
  o.transform().setEulerAngles({0, 70, 0});
  auto& look = o.addComponent<MouseLook>();
  look.axes = RotationAxes::MouseY;
  rig.axis("Mouse X", 3);
  rig.axis("Mouse Y", -1);
  rig.step(3);
  EXPECT_NEAR(o.transform().localEulerAngles().y, 70, 1e-3f);
  EXPECT_NEAR(o.transform().localEulerAngles().x, 45, 1e-3f);
}

TEST(MouseLook, FreezesTheRotationOfItsOwnBody) {
  test::CameraRig rig;
  platform::Object& o = rig.object("Look", {});
  auto& body = o.addComponent<platform::RigidBody>();
  body.setUseGravity(false);
  o.addComponent<MouseLook>();
  rig.step();
  EXPECT_EQ(body.constraints() & platform::RigidbodyConstraints::FreezeRotation, platform::RigidbodyConstraints::FreezeRotation);
}

TEST(GRCamRotate, TurnsAFixedStepPerFrameAboutItsOwnUpAxisWhateverTheFrameTime) {
  // The two frame times differ sixfold but both must give 3 degrees after ten frames, 0.3 a frame,
  // so the step cannot be scaled by time.
  for (double dt : {1.0 / 60.0, 0.1}) {
    test::TestEngine t(dt);
    platform::Object& o = t.engine.createObject("Turner");
    o.transform().setEulerAngles({20, 0, 0});
    Quat start = o.transform().rotation();
    o.addComponent<GRCamRotate>();
    t.step(10);
    Quat expected = start * Quat::angleAxis(3, Vec3::up());
    EXPECT_NEAR(platform::angle(o.transform().rotation(), expected), 0, 1e-2f) << dt;
    EXPECT_NEAR(platform::angle(o.transform().rotation(), start), 3, 1e-2f) << dt;
  }
}

// Keeps two lists of the same cameras: the switch's own references, and plain pointers for reading
// the flags. The pointers do not own anything, so a test that destroys a camera must also drop its
// entry from cams.
struct SwitchScene {
  SwitchScene(int cameraCount = 3) {
    platform::Object& rig = t.engine.createObject("Rig");
    sw = &rig.addComponent<CMM>();
    for (int i = 0; i < cameraCount; ++i) {
      auto& c = t.engine.createObject("Cam" + std::to_string(i)).addComponent<platform::Camera>();
      cams.push_back(&c);
      sw->cams.push_back(platform::Ref<platform::Camera>(c));
    }
  }
  // Calls the operation the way a button binding does.
  bool press(const std::string& op) {
    std::string error;
    bool ok = platform::callMethod(sw->gameObject(), "CMM", op, {}, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // One character per camera in creation order: "010" means only the second is enabled.
  std::string enabledCameras() const {
    std::string s;
    for (auto* c : cams) s += c->enabled() ? '1' : '0';
    return s;
  }
  test::TestEngine t;
  CMM* sw;
  std::vector<platform::Camera*> cams;
};

TEST(CMM, EachButtonEnablesExactlyItsCamera) {
  struct Case {
    const char* op;
    const char* enabled;
  };
  const Case cases[] = {{"MultipurposeCameraRig", "100"}, {"CameraB", "010"}, {"CameraF", "001"}};
  // All cases share one scene, so each press must also turn off the camera that the previous one
  // enabled.
  SwitchScene s;
  for (const Case& c : cases) {
    s.press(c.op);
    EXPECT_EQ(s.enabledCameras(), c.enabled) << c.op;
    EXPECT_EQ(platform::Camera::allCameras().size(), 1u);
  }
}

TEST(CMM, LeavesCamerasBeyondTheThirdAlone) {
  SwitchScene s(4);
  // The fourth camera is tried both disabled and enabled, as a switch that always forced one state
  // would pass with just one of them.
  s.cams[3]->setEnabled(false);
  s.press("CameraB");
  EXPECT_EQ(s.enabledCameras(), "0100");
  s.cams[3]->setEnabled(true);
  s.press("CameraF");
  EXPECT_EQ(s.enabledCameras(), "0011");
}

TEST(CMM, AShortOrBrokenListWarnsAndSwitchesWhatIsThere) {
  SwitchScene s(2);
  s.t.engine.destroy(s.cams[0]->gameObject());
  // The step lets the destruction finish before the pointer is dropped. The switch still lists two
  // entries, the first now broken.
  s.t.step();
  s.cams.erase(s.cams.begin());
  s.press("CameraF");
  // There is no third camera to enable, but the one that is left is still turned off.
  EXPECT_EQ(s.enabledCameras(), "0");
  s.press("CameraB");
  EXPECT_EQ(s.enabledCameras(), "1");
  // Two presses leave a single warning.
  EXPECT_EQ(platform::Log::count(platform::LogChannel::Warning, "CMM on 'Rig': cams lists 2 cameras, 3 are needed"), 1u);
}

}  // namespace
