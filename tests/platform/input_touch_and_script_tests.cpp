// Touches as the touch widgets see them, and the runner's input-script events.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/app/engine_setup.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_input.h"
#include "support/test_engine.h"

namespace platform {
namespace {

// Checks how raw input turns into what game code reads through the static Input calls. One fixture
// feeds touches, keys, pad and mouse straight into an InputSystem. The other parses JSON script
// events, looks up their handler and applies it to a running engine. In both, an event is only
// recorded when it is sent, and the next frame or engine step makes it readable. The order is
// therefore to send, advance, then check, and checking before the advance would read the previous
// frame.
class InputTouches : public ::testing::Test {
 protected:
  void frame() { input.beginFrame(0.02f); }
  InputSystem input;
};

// Follows one finger through a frame for each phase. A frame without an event for a held finger is
// what turns Began into Stationary.
TEST_F(InputTouches, PhasesFollowTheFinger) {
  input.touchBegin(7, {10, 20});
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 7);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::touch(0).position, Vec2(10, 20));
  frame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Stationary);
  input.touchMove(7, {15, 18});
  frame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  // The delta is measured against the previous frame's position: (15, 18) minus (10, 20) is (5,
  // -2).
  EXPECT_EQ(Input::touch(0).deltaPosition, Vec2(5, -2));
  // The lift carries its own position, and the Ended touch must report (16, 18) rather than the
  // last moved point (15, 18).
  input.touchEnd(7, {16, 18});
  frame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(0).position, Vec2(16, 18));
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
  // An Ended touch lasts one frame. After that index 0 is out of range, and an out-of-range read,
  // a negative index included, gives a touch with finger -1.
  EXPECT_EQ(Input::touch(0).fingerId, -1);
  EXPECT_EQ(Input::touch(-1).fingerId, -1);
}

// Both events arrive before the first frame, so the end has to be held back for a frame. Otherwise
// the tap would vanish or show up as Ended without a Began.
TEST_F(InputTouches, ATapBetweenFramesBeginsThenEnds) {
  input.touchBegin(1, {5, 5});
  input.touchEnd(1, {5, 5});
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTouches, StrayAndExcessEventsAreHarmless) {
  input.touchMove(3, {1, 1});  // never began
  input.touchEnd(4, {1, 1});
  // Sends more fingers than the system holds. Those past kMaxTouches are dropped and the earlier
  // ones stay.
  for (int i = 0; i < 40; ++i) input.touchBegin(100 + i, {1, 1});
  frame();
  EXPECT_EQ(Input::touchCount(), static_cast<int>(InputSystem::kMaxTouches));
  input.touchBegin(100, {9, 9});  // a second begin of a held finger moves it
  frame();
  // Index 0 belongs to finger 100, the first real begin, so the stray move and end above left no
  // entry behind.
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::touch(0).position, Vec2(9, 9));
}

// The steps share one InputSystem and build on each other, so their order matters. A touch is
// placed before each device that should take over, since otherwise a false answer could be left
// from an earlier step. Letting go of a key, a stick at 0.2 and the first mouse position do not
// count as use. A stick at -0.8 and a mouse that moves from (10, 10) to (12, 10) do.
TEST_F(InputTouches, TheLatestInputDecidesWhetherTouchIsInUse) {
  struct Step {
    const char* what;
    std::function<void(InputSystem&)> act;
    // The answer expected after the action and one frame, not the kind of event sent: lifting a
    // finger and releasing a key both leave it true.
    bool touch;
  };
  const Step steps[] = {
      {"nothing yet on a desktop", [](InputSystem&) {}, false},
      {"a finger goes down",
       [](InputSystem& i) {
         i.touchBegin(1, {50, 50});
       },
       true},
      {"the finger lifts",
       [](InputSystem& i) {
         i.touchEnd(1, {50, 50});
       },
       true},
      {"a key goes down", [](InputSystem& i) { i.setKey(KeyCode::W, true); }, false},
      {"another touch",
       [](InputSystem& i) {
         i.touchBegin(2, {60, 60});
       },
       true},
      {"the key is let go", [](InputSystem& i) { i.setKey(KeyCode::W, false); }, true},
      {"a stick resting off centre", [](InputSystem& i) { i.setGamepadAxis(0, 0.2f); }, true},
      {"the stick pushed", [](InputSystem& i) { i.setGamepadAxis(0, -0.8f); }, false},
      {"a third touch",
       [](InputSystem& i) {
         i.touchBegin(3, {70, 70});
       },
       true},
      {"the mouse seen where it is",
       [](InputSystem& i) {
         i.setMousePosition({10, 10});
       },
       true},
      {"the mouse moved",
       [](InputSystem& i) {
         i.setMousePosition({12, 10});
       },
       false},
      {"a fourth touch",
       [](InputSystem& i) {
         i.touchBegin(4, {80, 80});
       },
       true},
      {"a pad button", [](InputSystem& i) { i.setGamepadButton(0, true); }, false},
      {"a fifth touch",
       [](InputSystem& i) {
         i.touchBegin(5, {90, 90});
       },
       true},
      {"a mouse click", [](InputSystem& i) { i.setMouseButton(0, true); }, false},
  };
  for (const Step& s : steps) {
    s.act(input);
    frame();
    EXPECT_EQ(Input::lastInputWasTouch(), s.touch) << s.what;
  }
}

// The runner's events, through the setup seam, inside a running engine.
class InputScript : public ::testing::Test {
 protected:
  // The lookup of the input system must follow setupEngine, which is what adds it to the engine.
  void SetUp() override {
    RunOptions options;
    options.assetsDir = "/nonexistent";  // built-in settings
    setupEngine(t.engine, options);
    input = t.engine.system<InputSystem>();
  }
  // Finds the event's kind by skipping the four fields that only qualify it: in {"key": "w",
  // "down": true} what remains is "key", which names the handler. A kind without a handler and a
  // refused event both return false, but only the second writes errorOut.
  bool apply(const char* text, std::string* errorOut = nullptr) {
    nlohmann::json event = nlohmann::json::parse(text);
    std::string key;
    for (auto& [k, v] : event.items())
      if (k != "frame" && k != "down" && k != "value" && k != "finger") key = k;
    const ScriptEventHandler* handler = findScriptEvent(key);
    if (!handler) return false;
    std::string error;
    bool ok = (*handler)(t.engine, event, error);
    if (errorOut) *errorOut = error;
    return ok;
  }
  test::TestEngine t;
  // Borrowed from the engine, which keeps ownership.
  InputSystem* input = nullptr;
};

TEST_F(InputScript, TheInputSystemJoinsTheEngine) {
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(InputSystem::active(), input);
}

TEST_F(InputScript, KeyAxisButtonAndMouseEvents) {
  ASSERT_TRUE(apply(R"({"key": "w", "down": true})"));
  ASSERT_TRUE(apply(R"({"axis": "Horizontal", "value": -1})"));
  ASSERT_TRUE(apply(R"({"button": "Fire2", "down": true})"));
  ASSERT_TRUE(apply(R"({"mouse": [320, 200]})"));
  ASSERT_TRUE(apply(R"({"mouseButton": 0, "down": true})"));
  t.step();
  EXPECT_TRUE(Input::getKeyDown(KeyCode::W));
  EXPECT_EQ(Input::getAxis("Horizontal"), -1);
  EXPECT_EQ(VirtualInput::getAxis("Horizontal"), -1);
  EXPECT_TRUE(Input::getButtonDown("Fire2"));
  EXPECT_EQ(Input::mousePosition(), Vec2(320, 200));
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  // A null value lifts the override set above, so the axis falls back to 0 on the next step. The
  // number 0 would instead be another override.
  ASSERT_TRUE(apply(R"({"axis": "Horizontal", "value": null})"));
  ASSERT_TRUE(apply(R"({"key": "w", "down": false})"));
  t.step();
  EXPECT_EQ(Input::getAxis("Horizontal"), 0);
  EXPECT_TRUE(Input::getKeyUp(KeyCode::W));
}

TEST_F(InputScript, TouchEventsPutAFingerDownAndLiftIt) {
  // Without a "down" field the event means finger down. The "finger" number ties the later lift to
  // this touch.
  ASSERT_TRUE(apply(R"({"touch": [100, 200], "finger": 3})"));
  t.step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).fingerId, 3);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::touch(0).position, Vec2(100, 200));
  EXPECT_TRUE(Input::lastInputWasTouch());
  ASSERT_TRUE(apply(R"({"touch": [110, 200], "finger": 3, "down": false})"));
  t.step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  ASSERT_TRUE(apply(R"({"touch": [5, 5]})"));  // finger 0 unless given
  t.step();
  // Finger 3 was reported as Ended in the step before and is gone by now, so the new touch takes
  // index 0.
  EXPECT_EQ(Input::touch(0).fingerId, 0);
}

// Each row breaks one field and expects the exact message. A fractional finger such as 1.5 is
// refused rather than cut to 1, and an axis without a value is refused although an explicit null
// is accepted.
TEST_F(InputScript, BadEventsAreRefusedWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"key": "spacebar"})", "field 'key': 'spacebar' is not a key name"},
      {R"({"key": 3})", "field 'key': must be a key name"},
      {R"({"key": "w", "down": "yes"})", "field 'down' must be true or false"},
      {R"({"axis": "Vertical"})", "field 'value' must be a number (or null to release the axis)"},
      {R"({"axis": 1, "value": 1})", "field 'axis' must be an axis name"},
      {R"({"button": ""})", "field 'button' must be a button name"},
      {R"({"mouse": [1]})", "field 'mouse' must be [x, y] in pixels from the top left"},
      {R"({"mouseButton": 5, "down": true})", "field 'mouseButton' must be 0, 1 or 2"},
      {R"({"touch": [1, "a"]})", "field 'touch' must be [x, y] in pixels from the top left"},
      {R"({"touch": [1, 2], "finger": -1})", "field 'finger' must be a whole number from 0 to 1000"},
      {R"({"touch": [1, 2], "finger": 1.5})", "field 'finger' must be a whole number from 0 to 1000"},
      {R"({"touch": [1, 2], "down": 1})", "field 'down' must be true or false"},
  };
  for (auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(apply(text, &error)) << text;
    // A missing handler would also make apply return false, but it would leave this text empty, so
    // the comparison proves that the handler itself refused the event.
    EXPECT_EQ(error, message) << text;
  }
}

}  // namespace
}  // namespace platform
