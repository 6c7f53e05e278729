// Touches as the touch widgets see them, and the runner's input-script events.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/app/engine_setup.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "platform/input/virtual_input.h"
#include "support/test_engine.h"

namespace platform {
namespace {

class InputTouches : public ::testing::Test {
 protected:
  void frame() { input.beginFrame(0.02f); }
  InputSystem input;
};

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
  EXPECT_EQ(Input::touch(0).deltaPosition, Vec2(5, -2));
  input.touchEnd(7, {16, 18});
  frame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(Input::touch(0).position, Vec2(16, 18));
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::touch(0).fingerId, -1);
  EXPECT_EQ(Input::touch(-1).fingerId, -1);
}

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
  for (int i = 0; i < 40; ++i) input.touchBegin(100 + i, {1, 1});
  frame();
  EXPECT_EQ(Input::touchCount(), static_cast<int>(InputSystem::kMaxTouches));
  input.touchBegin(100, {9, 9});  // a second begin of a held finger moves it
  frame();
  EXPECT_EQ(Input::touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::touch(0).position, Vec2(9, 9));
}

// The runner's events, through the setup seam, inside a running engine.
class InputScript : public ::testing::Test {
 protected:
  void SetUp() override {
    RunOptions options;
    options.assetsDir = "/nonexistent";  // built-in settings
    setupEngine(t.engine, options);
    input = t.engine.system<InputSystem>();
  }
  bool apply(const char* text, std::string* errorOut = nullptr) {
    nlohmann::json event = nlohmann::json::parse(text);
    std::string key;
    for (auto& [k, v] : event.items())
      if (k != "frame" && k != "down" && k != "value") key = k;
    const ScriptEventHandler* handler = findScriptEvent(key);
    if (!handler) return false;
    std::string error;
    bool ok = (*handler)(t.engine, event, error);
    if (errorOut) *errorOut = error;
    return ok;
  }
  test::TestEngine t;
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
  ASSERT_TRUE(apply(R"({"axis": "Horizontal", "value": null})"));
  ASSERT_TRUE(apply(R"({"key": "w", "down": false})"));
  t.step();
  EXPECT_EQ(Input::getAxis("Horizontal"), 0);
  EXPECT_TRUE(Input::getKeyUp(KeyCode::W));
}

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
  };
  for (auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(apply(text, &error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

}  // namespace
}  // namespace platform
