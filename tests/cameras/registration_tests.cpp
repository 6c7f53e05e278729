// Scene files attach the camera components by name and set their authored fields.
#include <gtest/gtest.h>

#include <string>

#include "cameras/chase_camera.h"
#include "cameras/follow_camera.h"
#include "cameras/mouse_look.h"
#include "cameras/orbit_camera.h"
#include "platform/data/registry.h"
#include "support/field_reading.h"

namespace {

// Builds camera components from a type name and a set of JSON fields, the way scene data describes
// them, and checks what is accepted, what is stored and what is refused. Reading gives back a
// component, or null with a message in error. The last test asks the registry itself whether
// operations can be found by name for bindings.
TEST(CameraRegistration, EveryComponentReadsItsAuthoredFields) {
  struct Case {
    const char* type;
    platform::Json fields;
  };
  const Case cases[] = {
      {"SmoothCameraFollow",
       {{"distance", 6},
        {"height", 2},
        {"smoothLag", 0.1},
        {"maxSpeed", 20},
        {"snapLag", 0.4},
        {"clampHeadPositionScreenSpace", 0.8}}},
      {"CarCamera", {{"height", 1.5}, {"velocityDamping", 5}, {"ignoreLayers", 4294967291u}}},
      {"MouseOrbit",
       {{"distance", 7},
        {"xSpeed", 100},
        {"ySpeed", 90},
        {"yMinLimit", -10},
        {"yMaxLimit", 70},
        {"distanceMin", 1},
        {"distanceMax", 20}}},
      {"MouseLook", {{"axes", "MouseX"}, {"sensitivityX", 5}, {"sensitivityY", 6}, {"minimumY", -30}, {"maximumY", 40}}},
      {"CMM", {{"cams", platform::Json::array()}}},
      {"GRCamRotate", platform::Json::object()},
      {"FollowTargetOnStart", platform::Json::object()},
  };
  // A failed case reports its type and message, and the loop goes on to the remaining ones.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_NE(test::readComponent(c.type, c.fields, error), nullptr) << c.type << ": " << error;
  }
}

TEST(CameraRegistration, ReadValuesLand) {
  std::string error;
  auto follow = test::readComponent("SmoothCameraFollow", {{"distance", 6}, {"snapLag", 0.4}}, error);
  // The assertion ends the test on a null result, before the casts below dereference it. Each cast
  // relies on the type name passed to the read just above.
  ASSERT_TRUE(follow) << error;
  EXPECT_FLOAT_EQ(static_cast<SmoothCameraFollow&>(*follow).distance, 6);
  EXPECT_FLOAT_EQ(static_cast<SmoothCameraFollow&>(*follow).snapLag, 0.4f);
  auto chase = test::readComponent("CarCamera", {{"ignoreLayers", 4294967291u}}, error);
  ASSERT_TRUE(chase) << error;
  // 4294967291 is 0xfffffffb, every bit set except the one worth 4. It is above the largest signed
  // 32-bit value, so it only survives if the mask is read as unsigned.
  EXPECT_EQ(static_cast<CarCamera&>(*chase).ignoreLayers, 0xfffffffbu);
  auto look = test::readComponent("MouseLook", {{"axes", 2}}, error);
  ASSERT_TRUE(look) << error;
  // An axes value may be given as a number as well as by name: 2 is MouseY.
  EXPECT_EQ(static_cast<MouseLook&>(*look).axes, RotationAxes::MouseY);
}

TEST(CameraRegistration, BadValuesNameTheField) {
  struct Case {
    const char* type;
    platform::Json fields;
    const char* field;
  };
  // Covers a wrong value type, a negative number for an unsigned mask, an unknown enum name and
  // names that scene data may not set.
  const Case cases[] = {
      {"SmoothCameraFollow", {{"distance", "far"}}, "distance"},
      {"SmoothCameraFollow", {{"target", 1}}, "target"},  // set only through SetTarget
      {"CarCamera", {{"ignoreLayers", -1}}, "ignoreLayers"},
      {"MouseLook", {{"axes", "Sideways"}}, "axes"},
      {"MouseOrbit", {{"isSnapping", true}}, "isSnapping"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(test::readComponent(c.type, c.fields, error), nullptr) << c.type;
    // The message must contain the field's name, so that whoever wrote the scene can find the bad
    // entry.
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}

TEST(CameraRegistration, BindingsCanCallTheOperations) {
  struct Case {
    const char* type;
    const char* method;
    int argKind;
  };
  const Case cases[] = {
      {"SmoothCameraFollow", "SetTarget", 6}, {"CMM", "MultipurposeCameraRig", 0}, {"CMM", "CameraB", 0}, {"CMM", "CameraF", 0}};
  for (const Case& c : cases) {
    const platform::TypeInfo* info = platform::Registry::instance().find(c.type);
    // Both lookups can return null, so each is asserted before its result is used.
    ASSERT_NE(info, nullptr) << c.type;
    const platform::MethodInfo* m = info->method(c.method);
    ASSERT_NE(m, nullptr) << c.method;
    EXPECT_EQ(m->argKind, c.argKind) << c.method;
  }
}

}  // namespace
