// Pause managers and their listeners.
#include "flow/flow_fixture.h"
#include "flow/pause.h"
#include "platform/core/time.h"
#include "platform/render/sprite_renderer.h"

using platform::KeyCode;
using platform::LogChannel;

namespace flowtest {
namespace {

// Toggles the pause managers by key, gamepad button and direct call, then checks the status flag,
// the time scale, the log lines and what the listeners did. The fixture's "Level" builds a
// SumPause object each time it loads, while "Plain" has no manager, so the tests can show which
// state outlives a scene. Setup clears the log after the first frame, so the entries a test counts
// come from its own presses. Status and time scale are global, so presses alternate and their
// order within a test matters.
class Pause : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Level", {[](platform::Engine& e, platform::SceneId s) { e.createObject("pause", s).addComponent<SumPause>(); }});
    addScene("Plain");
    start("Level");
    frames(1);
    platform::Log::clear();
  }
  // Keeps the order of the log. Searching backwards from position 0 can match just at the start of
  // the text, so this is a prefix test.
  std::vector<std::string> pauseLog() const {
    std::vector<std::string> out;
    for (auto& e : platform::Log::entries())
      if (e.text.rfind("Pause status set to ", 0) == 0) out.push_back(e.text);
    return out;
  }
};

TEST_F(Pause, PTwiceLogsTrueThenFalseAndTimeScaleGoesZeroThenOne) {
  press(KeyCode::P);
  EXPECT_TRUE(SumPause::Status());
  EXPECT_EQ(platform::Time::timeScale(), 0);
  press(KeyCode::P);
  EXPECT_FALSE(SumPause::Status());
  EXPECT_EQ(platform::Time::timeScale(), 1);
  EXPECT_EQ(pauseLog(), (std::vector<std::string>{"Pause status set to True", "Pause status set to False"}));
}

TEST_F(Pause, GamepadButtonsEightAndElevenToggleToo) {
  pressGamepad(8);
  EXPECT_TRUE(SumPause::Status());
  pressGamepad(11);
  EXPECT_FALSE(SumPause::Status());
}

TEST_F(Pause, WithoutKeyDetectionOnlyTheButtonToggles) {
  platform::Object& o = object("menuPause");
  auto& manager = static_cast<PauseManager&>(addByName(o, "SumPause2"));
  std::string error;
  const platform::TypeInfo* info = platform::Registry::instance().find("SumPause2");
  platform::Json off = false;
  // Reading a field needs a load context. The value here is a plain bool with no object reference
  // to resolve, so the stub refuses every deferral.
  struct NoRefs : platform::LoadContext {
    bool deferRef(const platform::Json&, std::function<bool(platform::Object&, std::string&)>, std::string&) override {
      return false;
    }
  } ctx;
  ASSERT_TRUE(info->field("detectEscapeKey")->read(static_cast<platform::Component*>(&manager), off, ctx, error)) << error;
  find("pause")->setActive(false);  // SumPause would react to P as well
  frames(1);
  press(KeyCode::P);
  EXPECT_FALSE(SumPause2::Status());
  call(o, "SumPause2", "TogglePause");
  EXPECT_TRUE(SumPause2::Status());
  EXPECT_FALSE(SumPause::Status());  // the managers keep separate statuses
  EXPECT_EQ(platform::Time::timeScale(), 0);
}

// The scene change goes through at time scale 0. The scale belongs to the engine and not to the
// scene, so with no manager in "Plain" nothing sets it back to 1.
TEST_F(Pause, ASceneWithoutAManagerLoadedWhilePausedStaysFrozen) {
  press(KeyCode::P);
  engine->scenes().loadScene("Plain");
  seconds(1);
  EXPECT_EQ(activeScene(), "Plain");
  EXPECT_EQ(platform::Time::timeScale(), 0);
  // A scene with a manager unpauses when it starts.
  engine->scenes().loadScene("Level");
  frames(2);
  EXPECT_EQ(platform::Time::timeScale(), 1);
  EXPECT_FALSE(SumPause::Status());
}

TEST_F(Pause, TheMenuPanelShowsWhilePausedAndResumeUnpauses) {
  platform::Object& menu = object("menu");
  // The panel has to exist, under this name, before the component is added: it is already hidden
  // on the next check, before a frame has run.
  platform::Object& panel = object("PauseMenuPanel", &menu);
  auto& example = menu.addComponent<PauseMenuExample>();
  EXPECT_FALSE(panel.activeSelf());
  frames(1);
  press(KeyCode::P);
  EXPECT_TRUE(panel.activeSelf());
  example.ResumeGame();
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_EQ(platform::Time::timeScale(), 1);
}

TEST_F(Pause, AMissingPanelLogsOnceAndTheSceneRunsOn) {
  platform::Object& menu = object("menu");
  menu.addComponent<PauseMenuExample>();
  frames(1);
  press(KeyCode::P);
  press(KeyCode::P);
  // Two presses give one error but two pause log lines, so the failed lookup neither repeats nor
  // stops the manager.
  EXPECT_EQ(logCount(LogChannel::Error, "PauseMenuPanel object not found."), 1u);
  EXPECT_EQ(pauseLog().size(), 2u);
}

TEST_F(Pause, TheSpriteTurnsBlueWhilePausedAndListenersEndWithTheirComponent) {
  platform::Object& o = object("sprite");
  auto& sprite = o.addComponent<platform::SpriteRenderer>();
  o.addComponent<PauseObjectExample>();
  frames(1);
  press(KeyCode::P);
  EXPECT_EQ(sprite.color, (platform::Color{0, 0, 1, 1}));
  press(KeyCode::P);
  EXPECT_EQ(sprite.color, (platform::Color{1, 1, 1, 1}));
  // A disabled listener hears nothing; a destroyed one is never called again.
  o.getComponent<PauseObjectExample>()->setEnabled(false);
  press(KeyCode::P);
  EXPECT_EQ(sprite.color, (platform::Color{1, 1, 1, 1}));
  press(KeyCode::P);
  engine->destroy(o);
  // The frame lets the destruction take effect before the next press notifies the listeners.
  frames(1);
  press(KeyCode::P);
  // This was the fifth press since the scene started unpaused, so an odd count leaves the status
  // true.
  EXPECT_TRUE(SumPause::Status());
}

}  // namespace
}  // namespace flowtest
