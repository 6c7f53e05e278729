// Keys by code and by name, and the per-rendered-frame edges components see.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "support/test_engine.h"

namespace platform {
namespace {

// Checks how keys map to names and back, and how raw key changes become held, down and up states
// for one rendered frame. The name tests need no input system. The InputFrames tests feed raw
// changes, call frame() to latch them and read through the static Input calls, which find the
// active InputSystem by themselves. The last two tests cover reading with no system alive and
// reading from a component while the engine runs its frames and fixed steps.
TEST(InputKeyNames, EveryKeyRoundTripsThroughItsName) {
  for (int i = 1; i < kKeyCodeCount; ++i) {
    auto key = static_cast<KeyCode>(i);
    auto back = keyFromName(keyName(key));
    // The assertion must come before the dereference below, since an unknown name gives an empty
    // optional. Two keys sharing a name would fail the comparison, as a name leads back to one key
    // only.
    ASSERT_TRUE(back.has_value()) << keyName(key);
    EXPECT_EQ(*back, key) << keyName(key);
  }
}

TEST(InputKeyNames, NamesTheGameUses) {
  const std::pair<const char*, KeyCode> cases[] = {
      {"w", KeyCode::W},
      {"7", KeyCode::Alpha7},
      {"up", KeyCode::UpArrow},
      {"return", KeyCode::Return},
      {"escape", KeyCode::Escape},
      {"left shift", KeyCode::LeftShift},
      {"right ctrl", KeyCode::RightControl},
      {"page up", KeyCode::PageUp},
      {"page down", KeyCode::PageDown},
      {"f9", KeyCode::F9},
      {"f12", KeyCode::F12},
      {"menu", KeyCode::Menu},
      {"joystick button 0", KeyCode::JoystickButton0},
      {"joystick button 10", KeyCode::JoystickButton10},
      {"joystick button 19", KeyCode::JoystickButton19},
      {"mouse 1", KeyCode::Mouse1},
      {"Joystick Button 5", KeyCode::JoystickButton5},  // letter case does not matter
      {"F1", KeyCode::F1},
  };
  for (auto& [name, key] : cases) EXPECT_EQ(keyFromName(name), key) << name;
  // A name must match as a whole: leading spaces, extra letters and a missing number are refused,
  // and so are the first numbers past the end, button 20 and mouse 3.
  for (const char* bad :
       {"", "none", "joystick button 20", "joystick button -1", "mouse 3", "f13", "upp", " w", "joystick button"})
    EXPECT_FALSE(keyFromName(bad).has_value()) << "'" << bad << "'";
}

TEST(InputKeyNames, GamepadAndMouseButtonNumbers) {
  for (int i = 0; i < kGamepadButtonCount; ++i) EXPECT_EQ(keyName(gamepadButtonKey(i)), "joystick button " + std::to_string(i));
  // Buttons run from 0 to 19, and a number on either side gives None instead of a neighbouring key
  // code.
  EXPECT_EQ(gamepadButtonKey(20), KeyCode::None);
  EXPECT_EQ(gamepadButtonKey(-1), KeyCode::None);
  EXPECT_EQ(keyName(mouseButtonKey(2)), "mouse 2");
  EXPECT_EQ(mouseButtonKey(3), KeyCode::None);
  EXPECT_EQ(keyName(static_cast<KeyCode>(9999)), "none");
}

class InputFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
  }
  // The frame length only matters to smoothed axes; the tests on this fixture read keys, buttons
  // and one raw axis.
  void frame() { input.beginFrame(1.0f / 60); }
  InputSystem input;
};

TEST_F(InputFrames, AHeldKeyGoesDownOnceAndUpOnce) {
  // One row per rendered frame: the raw state fed before it, then what the frame reads.
  struct Row {
    bool fed;
    bool held, down, up;
  };
  // Counting from 0, the key is fed as down in rows 1 to 3. The down edge shows in row 1 alone and
  // the up edge in row 4 alone, the first frame that finds it released.
  const Row rows[] = {
      {false, false, false, false}, {true, true, true, false},   {true, true, false, false},
      {true, true, false, false},   {false, false, false, true}, {false, false, false, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    input.setKey(KeyCode::W, r.fed);
    frame();
    EXPECT_EQ(Input::getKey(KeyCode::W), r.held) << "frame " << n;
    EXPECT_EQ(Input::getKeyDown(KeyCode::W), r.down) << "frame " << n;
    EXPECT_EQ(Input::getKeyUp(KeyCode::W), r.up) << "frame " << n;
    EXPECT_EQ(Input::getKeyDown("w"), r.down) << "frame " << n;
    ++n;
  }
}

TEST_F(InputFrames, ChangesBetweenFramesWaitForTheNextFrame) {
  frame();
  input.setKey(KeyCode::Space, true);
  EXPECT_FALSE(Input::getKey(KeyCode::Space));  // the current frame keeps what it latched
  frame();
  EXPECT_TRUE(Input::getKeyDown(KeyCode::Space));
}

// The key is up at both frame starts, so comparing those two states would miss the tap. The press
// and the release have to be remembered as they are reported, and the next frame clears both.
TEST_F(InputFrames, ATapBetweenTwoFramesStillGivesBothEdges) {
  frame();
  input.setKey(KeyCode::F, true);
  input.setKey(KeyCode::F, false);
  frame();
  EXPECT_TRUE(Input::getKeyDown(KeyCode::F));
  EXPECT_TRUE(Input::getKeyUp(KeyCode::F));
  EXPECT_FALSE(Input::getKey(KeyCode::F));
  frame();
  EXPECT_FALSE(Input::getKeyDown(KeyCode::F));
  EXPECT_FALSE(Input::getKeyUp(KeyCode::F));
}

// An edge needs a change from up to down, so a second report of down while the key is held adds
// nothing.
TEST_F(InputFrames, RepeatedDownReportsFromTheWindowAreOnePress) {
  input.setKey(KeyCode::P, true);
  frame();
  input.setKey(KeyCode::P, true);  // key repeat
  frame();
  EXPECT_TRUE(Input::getKey(KeyCode::P));
  EXPECT_FALSE(Input::getKeyDown(KeyCode::P));
}

TEST_F(InputFrames, GamepadButtonsAndMouseButtonsAreKeysByName) {
  input.setGamepadButton(10, true);
  input.setMouseButton(0, true);
  input.setGamepadButton(20, true);  // out of range: ignored
  input.setMouseButton(-1, true);
  frame();
  EXPECT_TRUE(Input::getKeyDown("joystick button 10"));
  // Button 10 is down, and the name of button 1, which is a prefix of its name, must not pick it
  // up.
  EXPECT_FALSE(Input::getKey("joystick button 1"));
  EXPECT_TRUE(Input::getKeyDown(KeyCode::Mouse0));
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_TRUE(Input::getMouseButton(0));
  EXPECT_FALSE(Input::getMouseButton(1));
  EXPECT_FALSE(Input::getMouseButton(7));
  EXPECT_FALSE(Input::getMouseButton(-1));
}

TEST_F(InputFrames, AnyKeyCoversKeysGamepadAndMouse) {
  frame();
  EXPECT_FALSE(Input::anyKey());
  EXPECT_FALSE(Input::anyKeyDown());
  input.setGamepadButton(4, true);
  frame();
  EXPECT_TRUE(Input::anyKey());
  EXPECT_TRUE(Input::anyKeyDown());
  frame();
  EXPECT_TRUE(Input::anyKey());
  EXPECT_FALSE(Input::anyKeyDown());
  // Something is held in both frames, so anyKey stays true throughout. anyKeyDown is still true
  // because it follows the edge of each single key, not a change of anyKey.
  input.setGamepadButton(4, false);
  input.setMouseButton(1, true);
  frame();
  EXPECT_TRUE(Input::anyKeyDown());
}

TEST_F(InputFrames, AnUnknownKeyNameLogsOnceAndReadsReleased) {
  const std::string message = "Input key 'joystik button 1' is not a key name";
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_FALSE(Input::getKeyDown("joystik button 1"));
    EXPECT_FALSE(Input::getKey("joystik button 1"));
  }
  // Six reads through two functions leave one entry; otherwise a component asking in each frame
  // would flood the log.
  EXPECT_EQ(Log::count(LogChannel::Error, message), 1u);
}

// Keys, overrides and sticks are all let go, and the release arrives as a normal up edge in the
// next frame, so code waiting for getKeyUp still gets it.
TEST_F(InputFrames, ReleaseAllLetsGoOfEverything) {
  input.setKey(KeyCode::A, true);
  input.setButtonOverride("Fire2", true);
  input.setGamepadAxis(0, 1);
  frame();
  input.releaseAll();
  frame();
  EXPECT_TRUE(Input::getKeyUp(KeyCode::A));
  EXPECT_TRUE(Input::getButtonUp("Fire2"));
  EXPECT_FALSE(Input::anyKey());
  EXPECT_EQ(Input::getAxisRaw("Horizontal"), 0);
}

TEST(InputWithoutSystem, ReadsAsNothingPressed) {
  // A system left active by another test would make the reads below meaningless, so the test stops
  // here if there is one.
  ASSERT_EQ(InputSystem::active(), nullptr);
  EXPECT_FALSE(Input::getKey(KeyCode::W));
  EXPECT_FALSE(Input::getButtonDown("Jump"));
  EXPECT_EQ(Input::getAxis("Horizontal"), 0);
  EXPECT_EQ(Input::touchCount(), 0);
  // With no touches, asking for one by index still returns a value, marked by finger id -1.
  EXPECT_EQ(Input::touch(0).fingerId, -1);
}

// Inside the engine: edges belong to the rendered frame, so every fixed step of that frame sees
// them and the next frame's steps do not.
struct EdgeCounter : Component {
  // Each counter goes up once per callback that sees the down edge, so stepDowns can exceed
  // frameDowns within the same rendered frame.
  int frameDowns = 0, stepDowns = 0, frames = 0;
  void onFrame() override {
    ++frames;
    if (Input::getKeyDown(KeyCode::UpArrow)) ++frameDowns;
  }
  void onFixedStep() override {
    if (Input::getKeyDown(KeyCode::UpArrow)) ++stepDowns;
  }
};

TEST(InputInEngine, EdgesArePerRenderedFrame) {
  test::TestEngine t(0.05);  // 50 ms frames: two or three 20 ms fixed steps each
  auto& input = t.engine.addSystem(std::make_unique<InputSystem>());
  auto* counter = &t.engine.createObject("Counter").addComponent<EdgeCounter>();
  t.step(2);
  // Set between two steps of the engine, the key is latched by the next rendered frame.
  input.setKey(KeyCode::UpArrow, true);
  t.step(1);
  EXPECT_EQ(counter->frameDowns, 1);
  // 50 / 20 = 2.5, so the number of fixed steps in this frame depends on the time carried over.
  // The count is stored and compared later instead of being fixed at 2 or 3.
  int stepsInPressFrame = counter->stepDowns;
  EXPECT_GE(stepsInPressFrame, 2);
  // Ten more frames run about 25 fixed steps, and none of them may see the edge again.
  t.step(10);  // held: no further edges
  EXPECT_EQ(counter->frameDowns, 1);
  EXPECT_EQ(counter->stepDowns, stepsInPressFrame);
}

}  // namespace
}  // namespace platform
