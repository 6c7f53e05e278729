// The settings components as scene files name them: type names, authored fields and bindable
// operations.
#include <gtest/gtest.h>

#include "settings/frame_rate_readout.h"
#include "settings/motion_blur_edge.h"
#include "support/field_reading.h"

using namespace platform;

namespace {

TEST(SettingsAuthoredData, TypesAndOperationsAreRegistered) {
  // EXPECT lets the loop go on after a miss, and the streamed name tells which type is not
  // registered.
  for (const char* type : {"Quality", "SetQ", "Dropd", "GoogleMobileAdsDemoScript", "GGFS", "MotionBlurEdge"})
    EXPECT_NE(Registry::instance().find(type), nullptr) << type;
  const MethodInfo* set = Registry::instance().find("SetQ")->method("SetQuality");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->argKind, 2) << "takes a whole number";
}

// Every authored value whose default is checked further down differs from that default, so a field
// the reader skipped would show up as a mismatch.
TEST(SettingsAuthoredData, MotionBlurFieldsReadFromSceneData) {
  std::string error;
  auto c = test::readComponent("MotionBlurEdge",
                               {{"blurAmount", 0.5},
                                {"endRadius", 0.7},
                                {"startRadius", 0.1},
                                {"minSpeed", 5},
                                {"maxSpeed", -3},
                                {"centerOffsetX", 0.1},
                                {"centerOffsetY", -0.2},
                                {"transitionCurve", 2},
                                {"debugView", true},
                                {"shader", "Other"}},
                               error);
  // A failed read gives an empty result, so the test has to stop here, before the dereference
  // below.
  ASSERT_TRUE(c) << error;
  auto& b = static_cast<MotionBlurEdge&>(*c);
  EXPECT_FLOAT_EQ(b.blurAmount, 0.5f);
  EXPECT_FLOAT_EQ(b.endRadius, 0.7f);
  EXPECT_FLOAT_EQ(b.startRadius, 0.1f);
  EXPECT_FLOAT_EQ(b.minSpeed, 5);
  // Reading does not clamp. A negative full speed is reset to 0 by the component's own step, so
  // the raw -3 must survive until then.
  EXPECT_FLOAT_EQ(b.maxSpeed, -3) << "kept as authored until the next step";
  EXPECT_FLOAT_EQ(b.centerOffsetX, 0.1f);
  EXPECT_FLOAT_EQ(b.centerOffsetY, -0.2f);
  EXPECT_FLOAT_EQ(b.transitionCurve, 2);
  EXPECT_TRUE(b.debugView);
  EXPECT_EQ(b.shader, "Other");

  // An empty object names no field, so the values below are the component's own defaults.
  auto defaults = test::readComponent("MotionBlurEdge", Json::object(), error);
  auto& d = static_cast<MotionBlurEdge&>(*defaults);
  EXPECT_EQ(d.shader, "MotionBlurEdge");
  EXPECT_FLOAT_EQ(d.blurAmount, 0.8f);
  EXPECT_FLOAT_EQ(d.endRadius, 0.5f);
  EXPECT_FLOAT_EQ(d.startRadius, 0.2f);
  EXPECT_FLOAT_EQ(d.minSpeed, 10);
  EXPECT_FLOAT_EQ(d.maxSpeed, 60);
  EXPECT_FLOAT_EQ(d.transitionCurve, 1);
  EXPECT_FALSE(d.debugView);

  // A string in a number field fails the whole read instead of falling back to the default, and
  // the error names the field.
  EXPECT_FALSE(test::readComponent("MotionBlurEdge", {{"blurAmount", "strong"}}, error));
  EXPECT_NE(error.find("blurAmount"), std::string::npos) << error;
}

TEST(SettingsAuthoredData, ReadoutsShareTheirFields) {
  for (const char* type : {"GoogleMobileAdsDemoScript", "GGFS"}) {
    std::string error;
    auto c = test::readComponent(type, {{"deltaTime", 0.02}, {"hasShownAdOneTime", true}}, error);
    ASSERT_TRUE(c) << type << ": " << error;
    // The cast is unchecked and relies on both types deriving from FrameRateReadout, which holds
    // the shared fields.
    auto& r = static_cast<FrameRateReadout&>(*c);
    EXPECT_FLOAT_EQ(r.deltaTime, 0.02f) << type;
    EXPECT_TRUE(r.hasShownAdOneTime) << type;
  }
}

}  // namespace
