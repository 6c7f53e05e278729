// The loading screen: the load through a loading scene, additive loads, abandoned loads, manual
// activation and hooks that end with their subscribers.
#include "platform/app/loading_screen.h"

#include <gtest/gtest.h>

#include "platform/data/registry.h"
#include "support/scene_fixture.h"

using platform::LoadingScreen;

namespace {

// Records the loading screen's progress in each frame it runs.
class ProgressProbe : public platform::Component {
 public:
  std::vector<int>* seen = nullptr;
  void onFrame() override { seen->push_back(LoadingScreen::instance().Progress()); }
};

class LoadingScreenTest : public test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    addScene("Menu");
    addScene("LoadScreen", {[this](platform::Engine& e, platform::SceneId s) {
               e.createObject("bar", s).addComponent<ProgressProbe>().seen = &seen;
             }});
    addSlowScene("Level", 9);  // builds in nine steps: progress 0.1, 0.2, ... 0.9
    addScene("Extra");
    start("Menu");
  }
  std::vector<int> seen;
};

TEST_F(LoadingScreenTest, ShowsTheLoadingSceneThenTheTargetWithRisingProgress) {
  LoadingScreen::instance().Load("Level", false, "LoadScreen");
  frames(1);
  EXPECT_EQ(activeScene(), "LoadScreen");
  frames(20);
  EXPECT_EQ(activeScene(), "Level");
  EXPECT_EQ(loadedScenes(), (std::vector<std::string>{"Menu", "LoadScreen", "Level"}));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_NE(std::find(seen.begin(), seen.end(), 50), seen.end());
  // The loading scene's last frame sees the value of the frame before the load completed.
  EXPECT_EQ(seen.back(), 90);
  EXPECT_FALSE(LoadingScreen::instance().loading());
}

TEST_F(LoadingScreenTest, TheInstanceIsSingleAndKeptAcrossScenes) {
  LoadingScreen* first = &LoadingScreen::instance();
  EXPECT_EQ(&LoadingScreen::instance(), first);
  EXPECT_EQ(first->gameObject().scene(), platform::kPersistentScene);
  // The dump and the logs name it as a scene file would, not by its mangled C++ name.
  EXPECT_EQ(platform::Registry::instance().typeName(*first), "LoadingScreen");
  first->Load("Level", false, "LoadScreen");
  frames(25);
  EXPECT_EQ(LoadingScreen::existing(), first);
}

TEST_F(LoadingScreenTest, ASecondRequestAbandonsTheFirst) {
  LoadingScreen::instance().Load("Level", false, "LoadScreen");
  frames(5);  // the background load of "Level" is under way
  LoadingScreen::instance().Load("Extra", false, "LoadScreen");
  frames(25);
  EXPECT_EQ(activeScene(), "Extra");
  EXPECT_EQ(loadedScenes(), (std::vector<std::string>{"Menu", "LoadScreen", "LoadScreen", "Extra"}));
}

TEST_F(LoadingScreenTest, ManualActivationWaitsAtFullProgressUntilActivated) {
  auto& screen = LoadingScreen::instance();
  int waiting = 0;
  platform::Object& listener = engine->createObject("listener", platform::kPersistentScene);
  screen.Load("Level", true, "LoadScreen");
  frames(1);
  screen.WaitingForActivation.add(listener, [&] { ++waiting; });
  frames(30);
  EXPECT_EQ(activeScene(), "LoadScreen");
  EXPECT_EQ(screen.Progress(), 100);
  EXPECT_EQ(waiting, 1);
  screen.Activate();
  frames(3);
  EXPECT_EQ(activeScene(), "Level");
  EXPECT_TRUE(screen.WaitingForActivation.empty());
}

TEST_F(LoadingScreenTest, AdditiveLoadKeepsTheOpenScenesAndRaisesItsHooksOnce) {
  auto& screen = LoadingScreen::instance();
  platform::Object& listener = engine->createObject("listener", platform::kPersistentScene);
  std::vector<std::string> events;
  screen.AdditiveLoadStarted.add(listener, [&] { events.push_back("started"); });
  screen.AdditiveLoadFinished.add(listener, [&] { events.push_back("finished"); });
  screen.LoadAdditive("Level");
  frames(20);
  ASSERT_EQ(engine->scenes().openScenes().size(), 2u);
  EXPECT_EQ(activeScene(), "Menu");
  EXPECT_EQ(events, (std::vector<std::string>{"started", "finished"}));
  // The hooks were cleared at the end: a second additive load does not call them again.
  screen.LoadAdditive("Extra");
  frames(20);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(LoadingScreenTest, AnUnknownTargetLeavesTheLoadingSceneShown) {
  LoadingScreen::instance().Load("Nowhere", false, "LoadScreen");
  frames(5);
  EXPECT_EQ(activeScene(), "LoadScreen");
  EXPECT_EQ(logCount(platform::LogChannel::Error, "Scene 'Nowhere' is not in the build list"), 1u);
  EXPECT_FALSE(LoadingScreen::instance().loading());
}

}  // namespace
