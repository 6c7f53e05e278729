// Released levels: the store, the result screens' next-level button and the level select.
#include "flow/flow_fixture.h"
#include "flow/level_progress.h"
#include "platform/ui/widgets.h"

namespace flowtest {
namespace {

const std::string kNextLevel = "3";  // the scene the result screen's next-level button loads

// The scene builders read resultReleases and withSettings when a scene loads, not when it is
// registered, so a test sets these fields before start() and loads the scene again to see a
// change.
class LevelProgress : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("levelMenuMo", {[this](platform::Engine& e, platform::SceneId s) { buildLevelSelect(e, s); }});
    addScene("Result", {[this](platform::Engine& e, platform::SceneId s) {
               platform::Object& o = e.createObject("result", s);
               auto& settings = o.addComponent<ButtonSettings>();
               settings.releasedLevel = resultReleases;
               settings.nextLevel = kNextLevel;
             }});
    addScene(kNextLevel);
  }
  // Five level buttons with lock images; with `withSettings` the scene also holds a ButtonSettings.
  void buildLevelSelect(platform::Engine& e, platform::SceneId s) {
    // A test may load the level select twice. Without clearing, the lists would still hold
    // pointers from the earlier load and usable() would return ten flags instead of five.
    buttons.clear();
    locks.clear();
    if (withSettings) e.createObject("settings", s).addComponent<ButtonSettings>();
    for (int level = 1; level <= 5; ++level) {
      platform::Object& o = e.createObject("level" + std::to_string(level), s);
      buttons.push_back(&o.addComponent<platform::Button>());
      auto& unlock = o.addComponent<LevelManagerUnlocked>();
      unlock.Level = level;
      platform::Object& lockObject = e.createObject("lock" + std::to_string(level), s);
      locks.push_back(&lockObject.addComponent<platform::Image>());
      // Buttons and locks grow together, so index i in both lists belongs to level i + 1. usable()
      // relies on that pairing.
      unlock.Image = locks.back();
    }
  }
  // Returns one flag per button in level order, and on the way checks that each lock image shows
  // exactly when its button cannot be pressed.
  std::vector<bool> usable() const {
    std::vector<bool> out;
    for (size_t i = 0; i < buttons.size(); ++i) {
      EXPECT_EQ(buttons[i]->interactable, !locks[i]->enabled()) << "lock image of level " << i + 1;
      out.push_back(buttons[i]->interactable);
    }
    return out;
  }
  // The button is invoked by component and method name. The frames after it let the requested
  // scene open and the store be written before the test looks at either.
  void pressNextLevel() {
    start("Result");
    frames(1);
    call(*find("result"), "ButtonSettings", "ButtonNextLevel");
    frames(2);
  }

  int resultReleases = 3;
  bool withSettings = false;
  std::vector<platform::Button*> buttons;
  std::vector<platform::Image*> locks;
};

TEST_F(LevelProgress, AFreshStoreReleasesOnlyLevelOne) {
  start("levelMenuMo");
  frames(1);
  EXPECT_EQ(usable(), (std::vector<bool>{true, false, false, false, false}));
}

TEST_F(LevelProgress, NextLevelLoadsTheSceneRaisesAndStoresTheReleasedLevel) {
  pressNextLevel();
  EXPECT_EQ(activeScene(), "3");
  EXPECT_EQ(ButtonSettings::releasedLevelStatic, 3);
  EXPECT_EQ(store->getInt("levelMenuMo"), 3);
  // Written out by the end of the frame, though the button does not flush.
  platform::Store reread(store->path());
  EXPECT_EQ(reread.getInt("levelMenuMo"), 3);
  // This level select holds no ButtonSettings, so the three open levels come from the static
  // value, which outlives the scene that raised it.
  start("levelMenuMo");
  frames(1);
  EXPECT_EQ(usable(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(LevelProgress, ALowerReleasedLevelChangesNothing) {
  pressNextLevel();
  // The second press offers 2 while 3 is already released. The scene still loads, but neither the
  // static value nor the stored one may drop.
  resultReleases = 2;
  pressNextLevel();
  EXPECT_EQ(activeScene(), "3");
  EXPECT_EQ(ButtonSettings::releasedLevelStatic, 3);
  EXPECT_EQ(store->getInt("levelMenuMo"), 3);
}

TEST_F(LevelProgress, AfterARestartTheStoredLevelShowsOnlyOnceAButtonSettingsExists) {
  store->setInt("levelMenuMo", 3);
  store->save();
  // The static value lives as long as the process, so it is put back by hand while the store keeps
  // its 3.
  ButtonSettings::releasedLevelStatic = 1;  // a new run
  start("levelMenuMo");
  frames(1);
  EXPECT_EQ(usable(), (std::vector<bool>{true, false, false, false, false}));
  withSettings = true;
  start("levelMenuMo");
  frames(1);
  EXPECT_EQ(usable(), (std::vector<bool>{true, true, true, false, false}));
}

TEST_F(LevelProgress, AStoredLevelOfZeroOrLessStillReleasesLevelOne) {
  withSettings = true;
  // All three values lie below 1, the lowest level that may be released. The static value is reset
  // in each round so that no round depends on the one before.
  for (int stored : {0, -4, INT32_MIN}) {
    store->setInt("levelMenuMo", stored);
    ButtonSettings::releasedLevelStatic = 1;  // a new run
    start("levelMenuMo");
    frames(1);
    EXPECT_EQ(usable(), (std::vector<bool>{true, false, false, false, false})) << stored;
    EXPECT_EQ(ButtonSettings::releasedLevelStatic, 1) << stored;
  }
}

TEST_F(LevelProgress, LevelSelectLoadsTheChosenScene) {
  start("levelMenuMo");
  frames(1);
  auto* unlock = find("level1")->getComponent<LevelManagerUnlocked>();
  call(unlock->gameObject(), "LevelManagerUnlocked", "LevelSelect", std::string("3"));
  // Read before the next frame runs, because unlock belongs to the level select, which the load
  // replaces.
  EXPECT_EQ(unlock->chosenLevel(), "3");
  frames(1);
  EXPECT_EQ(activeScene(), "3");
}

}  // namespace
}  // namespace flowtest
