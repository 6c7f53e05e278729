// The virtual-input layer: axes and buttons from the input settings and from touch controls.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_input.h"

namespace platform {
namespace {

// Exercises the named axes and buttons that merge the input settings with on-screen controls.
// Tests set keys, pad axes or overrides on the fixture's InputSystem and touch values on
// VirtualInput, then call frame and read the merged result. Each touch control writes under its
// own source id, which is how its value is later replaced or released. The length of the frame
// matters, because smoothed axes move by rate times time.
class VirtualInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    // Some tests count log entries exactly, so entries left by an earlier test would make them
    // fail.
    Log::clear();
  }
  void frame(float dt = 0.1f) { input.beginFrame(dt); }
  InputSystem input;
  static constexpr VirtualInput::SourceId kLeft = 1, kRight = 2, kReset = 3;
};

TEST_F(VirtualInputTest, FollowsTheSettingsAxesSmoothed) {
  input.setKey(KeyCode::D, true);
  frame();
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 0.18f, 1e-5f);  // the steering keys: 1.8 per second
  input.setGamepadAxis(1, -1);
  frame();
  // The pad axis reaches its full value within one 0.1 second frame, unlike the key above, which
  // is still ramping up.
  EXPECT_NEAR(VirtualInput::getAxis("Vertical"), -1, 1e-5f);
}

TEST_F(VirtualInputTest, AHeldTouchControlTakesPrecedenceAndIsSmoothed) {
  input.setKey(KeyCode::D, true);
  // A full second at 1.8 per second would pass 1, so the key axis stops at its limit.
  frame(1);
  ASSERT_NEAR(VirtualInput::getAxis("Horizontal"), 1, 1e-5f);
  VirtualInput::setTouchAxis(kLeft, "Horizontal", -1);
  // Touch values move at 3 per second from where the touch value was (0).
  const float expected[] = {-0.3f, -0.6f, -0.9f, -1, -1};
  // Each 0.1 second frame moves the value by 0.3. The fourth step would give -1.2 and is held at
  // -1. The ramp begins at the touch's own 0, not at the 1 that the keys had reached.
  for (float e : expected) {
    frame();
    EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), e, 1e-5f);
  }
  // The D key is still down, so the axis returns to 1 at once instead of waiting for the touch
  // value to fade.
  VirtualInput::releaseTouchAxis(kLeft);
  frame();
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 1, 1e-5f) << "released: the keys speak again";
}

TEST_F(VirtualInputTest, AReleasedTouchFadesOutWhenNothingElseIsHeld) {
  VirtualInput::setTouchAxis(kRight, "Vertical", 1);
  frame(1);
  VirtualInput::releaseTouchAxis(kRight);
  // The fade uses the same 3 per second, so 1 loses 0.3 a frame, and the last step from 0.1 stops
  // at 0 instead of crossing to -0.2.
  const float expected[] = {0.7f, 0.4f, 0.1f, 0};
  for (float e : expected) {
    frame();
    EXPECT_NEAR(VirtualInput::getAxis("Vertical"), e, 1e-5f);
  }
}

TEST_F(VirtualInputTest, SeveralControlsOnOneAxisAddUpWithinRange) {
  VirtualInput::setTouchAxis(kLeft, "Horizontal", -1);
  VirtualInput::setTouchAxis(kRight, "Horizontal", 1);
  frame(1);
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 0, 1e-5f);
  VirtualInput::setTouchAxis(kLeft, "Horizontal", 0.5f);
  frame(1);
  // 0.5 and 1 add up to 1.5, and the sum is held at 1.
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 1, 1e-5f);
  VirtualInput::setTouchAxis(kLeft, "Horizontal", 7);  // out of range values are clamped
  // A NaN from one control must not spread into the sum, or the whole axis would stop being a
  // number.
  VirtualInput::setTouchAxis(kRight, "Horizontal", std::numeric_limits<float>::quiet_NaN());
  frame(1);
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 1, 1e-5f);
}

TEST_F(VirtualInputTest, TheRunnersAxisOverrideBeatsTouchAndKeys) {
  VirtualInput::setTouchAxis(kLeft, "Vertical", -1);
  input.setKey(KeyCode::S, true);
  input.setAxisOverride("Vertical", 1);
  frame();
  // The match is exact after one short frame, so an override skips the smoothing that touch and
  // keys go through.
  EXPECT_EQ(VirtualInput::getAxis("Vertical"), 1);
  input.setAxisOverride("Vertical", 3);
  frame();
  EXPECT_EQ(VirtualInput::getAxis("Vertical"), 1) << "virtual axes stay within -1..1";
}

TEST_F(VirtualInputTest, TouchButtonsGiveOneEdgePerPress) {
  VirtualInput::setTouchButton(kReset, "reset", false);  // the widget registers
  frame();
  EXPECT_FALSE(VirtualInput::getButton("reset"));
  VirtualInput::setTouchButton(kReset, "reset", true);
  frame();
  EXPECT_TRUE(VirtualInput::getButtonDown("reset"));
  frame();
  EXPECT_TRUE(VirtualInput::getButton("reset"));
  EXPECT_FALSE(VirtualInput::getButtonDown("reset"));
  // Despite its name the call also releases a button, because it works on whatever the source id
  // holds.
  VirtualInput::releaseTouchAxis(kReset);
  frame();
  EXPECT_TRUE(VirtualInput::getButtonUp("reset"));
  EXPECT_FALSE(VirtualInput::getButton("reset"));
  EXPECT_TRUE(Log::entries().empty());
}

// The button counts as held while either the key or the touch holds it, and edges come from that
// combined state. Down fires when the first of them presses and up when the last lets go.
TEST_F(VirtualInputTest, TouchAndSettingsButtonsOfOneNameActAsOne) {
  input.setKey(KeyCode::Space, true);
  frame();
  EXPECT_TRUE(VirtualInput::getButtonDown("Jump"));
  VirtualInput::setTouchButton(kLeft, "Jump", true);
  frame();
  EXPECT_FALSE(VirtualInput::getButtonDown("Jump")) << "already held by the key";
  input.setKey(KeyCode::Space, false);
  frame();
  EXPECT_FALSE(VirtualInput::getButtonUp("Jump")) << "still held by the touch";
  EXPECT_TRUE(VirtualInput::getButton("Jump"));
  VirtualInput::setTouchButton(kLeft, "Jump", false);
  frame();
  EXPECT_TRUE(VirtualInput::getButtonUp("Jump"));
}

TEST_F(VirtualInputTest, ASourceThatSwitchesNamesReleasesTheOldOne) {
  VirtualInput::setTouchButton(kLeft, "reset", true);
  frame();
  // One source drives one name at a time, so moving it to an axis lets go of the button and still
  // gives a proper up edge.
  VirtualInput::setTouchAxis(kLeft, "Horizontal", 1);
  frame();
  EXPECT_TRUE(VirtualInput::getButtonUp("reset"));
  EXPECT_FALSE(VirtualInput::getButton("reset"));
}

TEST_F(VirtualInputTest, UnknownNamesLogOnceAndReadZero) {
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_EQ(VirtualInput::getAxis("Sideways"), 0);
    EXPECT_FALSE(VirtualInput::getButtonDown("Sideways"));
  }
  // Three frames with an axis and a button read each make six lookups but one entry, so both kinds
  // of read share the record of names already reported.
  EXPECT_EQ(Log::count(LogChannel::Error, "Virtual input 'Sideways' has no touch control and no input setting"), 1u);
  EXPECT_EQ(Log::entries().size(), 1u);
  // The names the game reads are always known, with or without touch controls.
  EXPECT_EQ(VirtualInput::getAxis("Horizontal"), 0);
  EXPECT_FALSE(VirtualInput::getButton("reset"));
  EXPECT_EQ(Log::entries().size(), 1u);
}

}  // namespace
}  // namespace platform
