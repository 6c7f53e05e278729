// Key bindings over the input settings: the defaults change nothing, a rebound action reads its
// new key and no longer its old ones, fixed keys follow, split sticks, and clashes are named.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/player_settings.h"
#include "platform/input/controls.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_input.h"

using namespace platform;

namespace {

class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    PlayerSettings::setInstance(&settings);
  }
  void TearDown() override { PlayerSettings::setInstance(nullptr); }
  void frame(float dt = 1) { input.beginFrame(dt); }
  void press(KeyCode k, bool down = true) {
    input.setKey(k, down);
    frame();
  }

  PlayerSettings settings;
  InputSystem input;
};

TEST_F(Bindings, WithoutChoicesTheSettingsAreTheBaseOnes) {
  frame();
  InputSettings base = InputSettings::defaults();
  ASSERT_EQ(input.settings().axes.size(), base.axes.size());
  for (size_t i = 0; i < base.axes.size(); ++i) {
    EXPECT_EQ(input.settings().axes[i].positive, base.axes[i].positive) << base.axes[i].name;
    EXPECT_EQ(input.settings().axes[i].negative, base.axes[i].negative) << base.axes[i].name;
  }
  EXPECT_EQ(Controls::keyText("throttle"), "Up / W");
  EXPECT_EQ(Controls::padText("throttle"), "Right trigger");
  EXPECT_EQ(Controls::padText("steerLeft"), "Left stick left");
}

TEST_F(Bindings, AReboundAxisKeyDrivesAndTheOldKeysNoLonger) {
  ASSERT_TRUE(Controls::bindKey("throttle", KeyCode::I));
  press(KeyCode::W);
  press(KeyCode::UpArrow);
  EXPECT_EQ(VirtualInput::getAxis("Vertical"), 0);
  press(KeyCode::W, false);
  press(KeyCode::UpArrow, false);
  press(KeyCode::I);
  EXPECT_EQ(VirtualInput::getAxis("Vertical"), 1);
  press(KeyCode::I, false);
  press(KeyCode::S);  // braking is its own action and kept its keys
  EXPECT_EQ(VirtualInput::getAxis("Vertical"), -1);
  EXPECT_EQ(Controls::keyText("throttle"), "I");
}

TEST_F(Bindings, FixedKeysFollowTheirActionAndPadButtonsJoinThem) {
  Controls::bindKey("pause", KeyCode::O);
  press(KeyCode::P);
  EXPECT_FALSE(Input::getKeyDown(KeyCode::P));
  press(KeyCode::O);
  EXPECT_TRUE(Input::getKeyDown(KeyCode::P)) << "a component asking for P hears O";
  EXPECT_TRUE(input.keyDown(KeyCode::O));
  // The pause's pad buttons stay the game's own until rebound; then both read the new one.
  input.setGamepadButton(8, true);
  frame();
  EXPECT_TRUE(Input::getKeyDown("joystick button 8"));
  input.setGamepadButton(8, false);
  Controls::bindPad("pause", PadControl{PadControl::Kind::Button, 7, 1});
  frame();
  input.setGamepadButton(8, true);
  frame();
  EXPECT_FALSE(Input::getKeyDown("joystick button 8"));
  input.setGamepadButton(7, true);
  frame();
  EXPECT_TRUE(Input::getKeyDown("joystick button 8"));
  EXPECT_TRUE(Input::getKeyDown("joystick button 11"));
  EXPECT_EQ(Controls::padText("pause"), "Start");
  // The bike's gear key also shifts on its pad button (RB), with no change of the component.
  input.setGamepadButton(5, true);
  frame();
  EXPECT_TRUE(Input::getKeyDown("page up"));
  // Keys of no action read as themselves.
  press(KeyCode::Q);
  EXPECT_TRUE(Input::getKeyDown(KeyCode::Q));
}

TEST_F(Bindings, RebindingOneHalfOfAStickKeepsTheOther) {
  Controls::bindPad("steerRight", PadControl{PadControl::Kind::Axis, 2, 1});
  frame();
  input.setGamepadAxis(0, 1);  // left stick right: no longer steers right
  frame();
  EXPECT_EQ(VirtualInput::getAxis("Horizontal"), 0);
  input.setGamepadAxis(0, -1);  // but still steers left
  frame();
  EXPECT_EQ(VirtualInput::getAxis("Horizontal"), -1);
  input.setGamepadAxis(0, 0);
  input.setGamepadAxis(2, 1);  // the right stick steers right
  frame();
  EXPECT_EQ(VirtualInput::getAxis("Horizontal"), 1);
  EXPECT_FALSE(Controls::bindPad("pause", PadControl{PadControl::Kind::Axis, 4, 1})) << "an axis cannot be a button";
}

TEST_F(Bindings, ClashesAreNamedWhereBothActionsAreUsed) {
  // No clash among the defaults: the simulated car steers with the arrows alone, so its shift-up
  // key A is free there; the bike's and the car's gear buttons never meet.
  for (const ActionInfo& a : Controls::actions()) EXPECT_EQ(Controls::conflicts(a.id), std::vector<std::string>{}) << a.id;
  // Steering right on Z: the simulated car would steer and shift down on one key.
  Controls::bindKey("steerRight", KeyCode::Z);
  EXPECT_EQ(Controls::conflicts("shiftDown"), std::vector<std::string>{"Steer right"});
  EXPECT_EQ(Controls::conflicts("steerRight"), std::vector<std::string>{"Car: shift down"});
  Controls::bindKey("throttle", KeyCode::S);
  EXPECT_EQ(Controls::conflicts("throttle"), std::vector<std::string>{"Brake / reverse"});
  Controls::resetToDefaults();
  EXPECT_EQ(Controls::conflicts("throttle"), std::vector<std::string>{});
  EXPECT_EQ(Controls::keyText("throttle"), "Up / W");
}

TEST_F(Bindings, RebindingListensToTheNextPress) {
  frame();
  EXPECT_FALSE(Controls::keyPressed());
  input.setKey(KeyCode::K, true);
  input.setGamepadButton(3, true);
  frame();
  EXPECT_EQ(Controls::keyPressed(), KeyCode::K);
  EXPECT_EQ(Controls::padPressed(), (PadControl{PadControl::Kind::Button, 3, 1}));
  frame();
  EXPECT_FALSE(Controls::keyPressed()) << "only the frame it went down";
  input.setGamepadButton(3, false);
  input.setGamepadAxis(4, 0.3f);  // a light touch of the trigger is no choice
  frame();
  EXPECT_FALSE(Controls::padPressed());
  input.setGamepadAxis(4, 1);
  frame();
  EXPECT_EQ(Controls::padPressed(), (PadControl{PadControl::Kind::Axis, 4, 1}));
}

}  // namespace
