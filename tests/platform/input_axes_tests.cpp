// Named axes and buttons: smoothing of keys, sticks, mouse movement, runner overrides and
// unknown names.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"

namespace platform {
namespace {

// Feeds raw keys, stick values, mouse movement and runner overrides into an InputSystem and checks
// what the static Input calls then return for named axes and buttons. A test sets raw state, calls
// frame() to latch it and advance the smoothing, and only then reads. keyAxis() builds the two-key
// axis of the smoothing table; tests that call no setSettings() run on the settings a
// default-constructed InputSystem has. The fixture holds a new InputSystem for each test, so held
// keys do not carry over, while the log is shared and must be cleared.
AxisSetting keyAxis(float sensitivity, float gravity, bool snap) {
  AxisSetting a;
  a.name = "Steer";
  a.positive = {KeyCode::RightArrow};
  a.negative = {KeyCode::LeftArrow};
  a.sensitivity = sensitivity;
  a.gravity = gravity;
  a.snap = snap;
  return a;
}

class InputAxes : public ::testing::Test {
 protected:
  // Log is reached through static calls and outlives a test, so entries left by an earlier one
  // would upset the exact counts in the unknown-name test.
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
  }
  // With the default 0.1 s, a rate of 3 per second moves an axis by 0.3 in a frame.
  void frame(float dt = 0.1f) { input.beginFrame(dt); }
  InputSystem input;
};

TEST_F(InputAxes, KeySmoothingFollowsSensitivityGravityAndSnap) {
  // Each step holds the given keys for one 0.1 s frame; then the smoothed value.
  enum Held { None, Right, Left };
  struct Case {
    const char* what;
    float sensitivity, gravity;
    bool snap;
    std::vector<std::pair<Held, float>> steps;
  };
  // Each step moves the value by rate times 0.1 s. Falling at gravity 2 takes 1 to 0.8 and then
  // 0.6. Reversing at 5 per second goes 0.5, 0, -0.5 without snap; with snap the value first drops
  // to 0, so the same frame already ends at -0.5.
  const Case cases[] = {
      {"rises at sensitivity, caps at 1", 3, 3, false, {{Right, 0.3f}, {Right, 0.6f}, {Right, 0.9f}, {Right, 1}, {Right, 1}}},
      {"falls at gravity", 10, 2, false, {{Right, 1}, {None, 0.8f}, {None, 0.6f}, {Right, 1}}},
      {"reversing without snap passes through 0", 5, 5, false, {{Right, 0.5f}, {Left, 0}, {Left, -0.5f}}},
      {"reversing with snap restarts from 0", 5, 5, true, {{Right, 0.5f}, {Left, -0.5f}, {Left, -1}}},
      {"both keys cancel and gravity applies", 5, 2, false, {{Right, 0.5f}, {None, 0.3f}}},
      {"zero gravity holds the value", 5, 0, false, {{Right, 0.5f}, {None, 0.5f}, {None, 0.5f}}},
      {"large sensitivity is instant", 1000, 1000, false, {{Left, -1}, {None, 0}}},
  };
  for (const Case& c : cases) {
    InputSettings s;
    s.axes = {keyAxis(c.sensitivity, c.gravity, c.snap)};
    input.setSettings(s);
    // The cases share one system: the second ends at 1, yet the third must reach 0.5 from rest, so
    // no smoothed value may survive the change of case. The frame of length 0 latches the released
    // keys without moving the axis.
    input.releaseAll();
    frame(0);
    int n = 0;
    for (auto [held, expected] : c.steps) {
      // Both keys are written in each step, so a change of direction also releases the key held in
      // the step before.
      input.setKey(KeyCode::RightArrow, held == Right);
      input.setKey(KeyCode::LeftArrow, held == Left);
      frame();
      EXPECT_NEAR(Input::getAxis("Steer"), expected, 1e-5f) << c.what << ", step " << n;
      ++n;
    }
  }
}

// The raw value follows the keys at once, while the smoothed one starts from the 0 that both keys
// held it at: 1.8 per second times 0.1 s gives 0.18.
TEST_F(InputAxes, BothKeysHeldGiveARawZero) {
  input.setKey(KeyCode::A, true);
  input.setKey(KeyCode::D, true);
  frame();
  EXPECT_EQ(Input::getAxisRaw("Horizontal"), 0);
  input.setKey(KeyCode::A, false);
  frame();
  EXPECT_EQ(Input::getAxisRaw("Horizontal"), 1);
  EXPECT_NEAR(Input::getAxis("Horizontal"), 0.18f, 1e-5f);  // defaults: 1.8 per second
}

TEST_F(InputAxes, SmoothingUsesTheFrameTimeNotTheCallCount) {
  input.setKey(KeyCode::W, true);
  frame(0.05f);
  // One 0.05 s frame at 3 per second gives 0.15. If reading advanced the smoothing, these five
  // calls would push the value higher.
  for (int i = 0; i < 5; ++i) (void)Input::getAxis("Vertical");
  EXPECT_NEAR(Input::getAxis("Vertical"), 0.15f, 1e-5f);
  frame(-1);  // a bad frame time advances nothing
  // W is still held, so an accepted frame time would move the value. A NaN that got into the
  // smoothed value would also stay there, since sums with NaN are NaN.
  frame(std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(Input::getAxis("Vertical"), 0.15f, 1e-5f);
}

TEST_F(InputAxes, StickDeadZoneAndInvert) {
  InputSettings s;
  AxisSetting stick;
  stick.name = "Lean";
  stick.kind = AxisKind::Gamepad;
  stick.gamepadAxis = 2;
  stick.sensitivity = 1;
  stick.dead = 0.2f;
  // The copy reads the same stick axis, so one fed value checks both signs.
  AxisSetting inverted = stick;
  inverted.name = "LeanInverted";
  inverted.invert = true;
  s.axes = {stick, inverted};
  input.setSettings(s);
  struct Case {
    float fed, expected;
  };
  // Beyond the dead zone the rest of the range is stretched to reach 1: 0.6 gives (0.6 - 0.2) / (1
  // - 0.2) = 0.5. Exactly 0.2 still reads 0, 5 is capped at 1, and infinity reads as 0 instead of
  // full deflection.
  const Case cases[] = {{0, 0},         {0.1f, 0}, {-0.2f, 0}, {0.6f, 0.5f},
                        {-0.6f, -0.5f}, {1, 1},    {5, 1},     {std::numeric_limits<float>::infinity(), 0}};
  for (const Case& c : cases) {
    input.setGamepadAxis(2, c.fed);
    frame();
    EXPECT_NEAR(Input::getAxis("Lean"), c.expected, 1e-5f) << c.fed;
    // Sticks are not smoothed: the plain and the raw value agree in the very frame the stick
    // moves.
    EXPECT_NEAR(Input::getAxisRaw("Lean"), c.expected, 1e-5f) << c.fed;
    EXPECT_NEAR(Input::getAxis("LeanInverted"), -c.expected, 1e-5f) << c.fed;
  }
  input.setGamepadAxis(99, 1);  // no such axis: ignored
}

// The larger magnitude wins and the two are not added. In the second frame the keys reach 0.18 +
// 1.8 * 0.2 = 0.54, which beats the stick's 0.38.
TEST_F(InputAxes, KeysAndStickShareANameAndTheLargerWins) {
  input.setGamepadAxis(0, -0.5f);
  input.setKey(KeyCode::D, true);
  frame(0.1f);  // keys at 0.18, stick at about -0.38 after the dead zone
  EXPECT_LT(Input::getAxis("Horizontal"), -0.3f);
  frame(0.2f);  // keys at 0.54
  EXPECT_NEAR(Input::getAxis("Horizontal"), 0.54f, 1e-5f);
}

TEST_F(InputAxes, MouseAxesReadTheFramesMovement) {
  input.setMousePosition({100, 100});
  frame();
  EXPECT_EQ(Input::getAxis("Mouse X"), 0);  // the first position is no movement
  input.setMousePosition({130, 80});
  input.addScroll({0, 2});
  // Scroll reports between two frames add up: 2 + 1 = 3, which the wheel axis scales by 0.1 to
  // 0.3.
  input.addScroll({0, 1});
  frame();
  EXPECT_EQ(Input::mousePosition(), Vec2(130, 80));
  EXPECT_NEAR(Input::getAxis("Mouse X"), 3.0f, 1e-5f);  // 30 pixels right at 0.1
  EXPECT_NEAR(Input::getAxis("Mouse Y"), 2.0f, 1e-5f);  // 20 pixels up the screen
  EXPECT_NEAR(Input::getAxis("Mouse ScrollWheel"), 0.3f, 1e-5f);
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 3));
  // Nothing new was fed, so movement and scroll read 0 again; they belong to one frame only.
  frame();
  EXPECT_EQ(Input::getAxis("Mouse X"), 0);
  EXPECT_EQ(Input::getAxis("Mouse ScrollWheel"), 0);
  input.setMousePosition({std::numeric_limits<float>::quiet_NaN(), 0});
  frame();
  EXPECT_EQ(Input::mousePosition(), Vec2(130, 80));
}

TEST_F(InputAxes, ButtonsAreThePositiveKeysOfTheirEntries) {
  input.setKey(KeyCode::LeftAlt, true);
  frame();
  EXPECT_TRUE(Input::getButtonDown("Fire2"));
  EXPECT_TRUE(Input::getButton("Fire2"));
  input.setMouseButton(1, true);  // a second key of the same button: no new edge
  frame();
  EXPECT_FALSE(Input::getButtonDown("Fire2"));
  // The button stays down while any of its keys is held, so letting go of one of two gives no new
  // edge.
  input.setKey(KeyCode::LeftAlt, false);
  frame();
  EXPECT_TRUE(Input::getButton("Fire2"));
  EXPECT_FALSE(Input::getButtonDown("Fire2"));
  input.setGamepadButton(0, true);
  frame();
  EXPECT_TRUE(Input::getButtonDown("Submit"));
  EXPECT_FALSE(Input::getButtonDown("Cancel"));
}

TEST_F(InputAxes, CancelIsEscapeOnly) {
  input.setGamepadButton(1, true);
  frame();
  EXPECT_FALSE(Input::getButtonDown("Cancel"));
  // Pad button 1 is still held here. Were it a key of Cancel, the button would already be down and
  // Escape would bring no down edge.
  input.setKey(KeyCode::Escape, true);
  frame();
  EXPECT_TRUE(Input::getButtonDown("Cancel"));
}

TEST_F(InputAxes, AxisOverrideBeatsKeysAndSticksUntilCleared) {
  input.setKey(KeyCode::S, true);
  input.setGamepadAxis(1, -1);
  input.setAxisOverride("Vertical", 1);
  frame();
  EXPECT_EQ(Input::getAxis("Vertical"), 1);
  EXPECT_EQ(Input::getAxisRaw("Vertical"), 1);
  frame();
  EXPECT_EQ(Input::getAxis("Vertical"), 1);  // held until changed
  // An override of 0 still counts as an override: it hides the key and the stick, which both pull
  // to -1. Only clearing it hands the axis back.
  input.setAxisOverride("Vertical", 0);
  frame();
  EXPECT_EQ(Input::getAxis("Vertical"), 0);
  input.clearAxisOverride("Vertical");
  frame();
  EXPECT_EQ(Input::getAxis("Vertical"), -1);  // the stick again
}

TEST_F(InputAxes, ButtonOverridePressesAndReleasesWithEdges) {
  input.setButtonOverride("Fire2", true);
  frame();
  EXPECT_TRUE(Input::getButtonDown("Fire2"));
  EXPECT_TRUE(Input::anyKeyDown());
  frame();
  EXPECT_TRUE(Input::getButton("Fire2"));
  EXPECT_FALSE(Input::getButtonDown("Fire2"));
  // Setting false releases the button through the normal edge logic, so getButtonUp is true in the
  // next frame.
  input.setButtonOverride("Fire2", false);
  frame();
  EXPECT_TRUE(Input::getButtonUp("Fire2"));
  EXPECT_FALSE(Input::getButton("Fire2"));
}

TEST_F(InputAxes, UnknownAxisAndButtonNamesLogOncePerName) {
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_EQ(Input::getAxis("Throttle"), 0);
    EXPECT_EQ(Input::getAxisRaw("Throttle"), 0);
    EXPECT_FALSE(Input::getButtonDown("Boost"));
    EXPECT_FALSE(Input::getButton("Boost"));
  }
  // Three frames with two reads each give one entry per name, so getAxis and getAxisRaw share the
  // record of names already reported.
  EXPECT_EQ(Log::count(LogChannel::Error, "Input axis 'Throttle' is not set up in the input settings"), 1u);
  EXPECT_EQ(Log::count(LogChannel::Error, "Input button 'Boost' is not set up in the input settings"), 1u);
  EXPECT_EQ(Log::entries().size(), 2u);
  // An axis the runner sets is known even without a settings entry.
  input.setAxisOverride("Rudder", 0.5f);
  frame();
  EXPECT_EQ(Input::getAxis("Rudder"), 0.5f);
  EXPECT_EQ(Log::entries().size(), 2u);
}

}  // namespace
}  // namespace platform
