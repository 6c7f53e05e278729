// Every scene the game flow loads, which component loads it and in which way; the loading
// screen's displays and the additive load.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "flow/contact.h"
#include "flow/flow_fixture.h"
#include "flow/hit_targets.h"
#include "flow/level_loading.h"
#include "platform/app/loading_screen.h"
#include "platform/ui/widgets.h"

using platform::KeyCode;
using platform::LoadingScreen;

namespace flowtest {
namespace {

// Runs a table of components, each with the action that makes it load a scene, and checks the
// recorded load requests against the expected target and way of loading. Small helper functions
// build the actions as closures, and one parameterized test adds the component by name, fires the
// action, waits and compares. Further fixtures use scenes that load in several steps to watch the
// progress bar, the press-a-key label and the additive load from frame to frame. They share the
// one LoadingScreen instance, so what they check depends on how many frames pass between calls.
enum class Way { LoadingScreen, Additive, Direct };

struct CatalogueCase {
  const char* component;
  // Gets the fixture for driving input, the holder object for calls by name and the component for
  // contacts; each helper uses the part it needs.
  std::function<void(FlowTest&, platform::Object&, platform::Component&)> fire;
  std::string scene;  // name, or "#N" for a build index
  Way way;
};

// How each component is made to load.
auto callOp(const char* type, const char* method, const char* sceneArg = nullptr) {
  // The closure copies the pointers and not the text, so the names must be string literals or
  // otherwise outlive the table.
  return [=](FlowTest&, platform::Object& o, platform::Component&) {
    platform::BindingArg arg;
    // Without a scene name the argument stays empty, for methods that take none.
    if (sceneArg) arg = std::string(sceneArg);
    std::string error;
    EXPECT_TRUE(platform::callMethod(o, type, method, arg, error)) << error;
  };
}
auto key(KeyCode k) {
  return [=](FlowTest& t, platform::Object&, platform::Component&) {
    t.input->setKey(k, true);
    // The key is down for exactly one step, so the component sees a single press, and it is
    // released before the long wait that follows.
    t.t->step(1);
    t.input->setKey(k, false);
  };
}
auto contact(const char* tag) {
  return [=](FlowTest&, platform::Object&, platform::Component& c) { enter(c, tag); };
}
auto contacts(const char* tag, int n) {
  return [=](FlowTest&, platform::Object&, platform::Component& c) {
    // The contacts come one after another with no frame between them, so a component that counts
    // hits must count calls and not frames.
    for (int i = 0; i < n; ++i) enter(c, tag);
  };
}
// Sets a field by hand before the component is fired (what authored data would do).
template <class T, class F>
auto with(std::function<void(T&)> setup, F fire) {
  // The test runs a frame before it fires, so the setup overrides whatever the component set for
  // itself in that frame. The cast is unchecked: T must be the component's real type or a base of
  // it.
  return [=](FlowTest& t, platform::Object& o, platform::Component& c) {
    setup(static_cast<T&>(c));
    fire(t, o, c);
  };
}
// A damage bar with a few points left, hurt by objects tagged "Enemy".
void nearlyEmptyBar(platform::Component& c) {
  auto& bar = c.gameObject().addComponent<platform::Slider>();
  // The maximum is set before the value because the slider caps its value at the maximum. With 5
  // of 100 left, a single contact is enough to empty the bar.
  bar.maxValue = 100;
  bar.setValue(5);
  // The cast is valid just for components derived from DamageBar, so a table row may use this
  // setup with no other type.
  static_cast<DamageBar&>(c).healthbar = &bar;
  static_cast<DamageBar&>(c).opponent = "Enemy";
}
// For components that load by themselves as time passes, once their setup has run.
auto nothing() {
  return [](FlowTest&, platform::Object&, platform::Component&) {};
}

class SceneCatalogue : public FlowTest, public ::testing::WithParamInterface<CatalogueCase> {
 protected:
  // The order of the names matters, since build indices follow registration: Level0 must come
  // first and Level1 second.
  void SetUp() override {
    FlowTest::SetUp();
    // Build indices 0 and 1 are the two levels the goal cycle alternates between.
    for (const char* name : {"Level0", "Level1", "Menu", "LoadScreen"}) addScene(name);
  }
};

TEST_P(SceneCatalogue, LoadsItsSceneTheWayTheCatalogueSays) {
  const CatalogueCase& c = GetParam();
  // A target given as "#N" is one of the scenes from the setup. A named target is registered here,
  // after them, so it cannot shift their indices.
  if (c.scene[0] != '#') addScene(c.scene);
  // Starting in the scene with index 1 means that a component reloading the active scene is
  // recorded as "#1".
  start("Level1");
  platform::Object& holder = object("holder");
  platform::Component& component = addByName(holder, c.component);
  frames(1);
  // Starting the scene is itself a direct load, so the count so far is noted and those entries are
  // cut off again below.
  size_t directBefore = requestedLoads("direct").size();
  c.fire(*this, holder, component);
  seconds(3);  // long enough for a loading screen's background load, a click delay or a goal
  std::vector<std::string> direct = requestedLoads("direct");
  direct.erase(direct.begin(), direct.begin() + static_cast<long>(directBefore));
  switch (c.way) {
    case Way::LoadingScreen:
      // Stops the test here if nothing was loaded, because front() on an empty list is undefined.
      ASSERT_FALSE(direct.empty());
      EXPECT_EQ(direct.front(), "LoadScreen");
      // Going through the loading screen takes two requests: a direct one for "LoadScreen", then
      // one background load of the real target.
      EXPECT_EQ(requestedLoads("background"), std::vector<std::string>{c.scene});
      break;
    case Way::Additive:
      EXPECT_TRUE(direct.empty());
      EXPECT_EQ(requestedLoads("additive"), std::vector<std::string>{c.scene});
      break;
    case Way::Direct:
      ASSERT_FALSE(direct.empty());
      // Just the first load is compared, so whatever the newly opened scene goes on to load does
      // not matter here.
      EXPECT_EQ(direct.front(), c.scene);
      EXPECT_TRUE(requestedLoads("background").empty());
      break;
  }
}

std::vector<CatalogueCase> menuButtons() {
  // Menu buttons: class numbers and scene names differ, so every row is checked.
  const std::pair<const char*, const char*> table[] = {
      {"Example", "1"},
      {"Example2", "2"},
      {"Example5", "3"},
      {"Example7", "4"},
      {"Example8", "5"},
      {"Example9", "6"},
      {"Example11", "7"},
      {"Example12", "8"},
      {"Example13", "9"},
      {"Example14", "10"},
      {"Example15", "11"},
      {"Example16", "12"},
      {"Example17", "13"},
      {"Example18", "14"},
      {"Example19", "15"},
      {"Example20", "16"},
      {"ExampleM", "Button1"},
      {"ExampleMCFR1", "MCFR1"},
      {"ExampleMTUFR1", "MTUFR1"},
      {"Example14Bike", "14Bike"},
      {"Example15Bike", "15Bike"},
      {"Example17Bike", "17Bike"},
      {"Example20Bike", "20Bike"},
      {"Example21Bike", "21Bike"},
      {"Example22Bike", "22Bike"},
      {"Example22BikeTT", "22BikeTT"},
      {"Example23Bike", "23Bike"},
      {"Example23BikeTT", "23BikeTT"},
      {"Example24Bike", "24Bike"},
      {"Example24BikeTT", "24BikeTT"},
      {"Example16FR", "16FR"},
      {"Example16FR2", "16FR2"},
      {"Example40", "LF14"},
      {"Example41", "LF15"},
      {"Example42", "LF16FREE"},
      {"Example43", "LF17FREE"},
      {"ExampleMRFR1", "MRFR1"},
      {"ExampleTT", "60"},
  };
  std::vector<CatalogueCase> out;
  // The table is local, but its entries point to string literals, so the pointers kept in the
  // cases stay valid after this function returns.
  for (auto& [type, scene] : table) out.push_back({type, callOp(type, "Loadlevel"), scene, Way::LoadingScreen});
  return out;
}

// Similar names do not mean similar loads: ExampleAddictive goes through the loading screen while
// ExampleAddictive2 adds its scene to the open one. The health rows start from 4, so at two points
// a second they reach zero after two seconds, within the test's wait of three. The goal's
// two-second delay fits in it as well.
std::vector<CatalogueCase> otherLoads() {
  return {
      {"ExampleAddictive", callOp("ExampleAddictive", "LoadAsync"), "4", Way::LoadingScreen},
      {"ExampleAddictive2", callOp("ExampleAddictive2", "LoadAsync2"), "4", Way::Additive},
      {"CSDPDPDP", key(KeyCode::Escape), "levelMenuB", Way::LoadingScreen},
      {"MenuAMABu", key(KeyCode::Menu), "Button1", Way::LoadingScreen},
      {"ButtonP", key(KeyCode::W), "levelMenuB", Way::Direct},
      {"CSBTBTBT", key(KeyCode::Escape), "levelMenuB", Way::Direct},
      {"CSBTTVTVTV", key(KeyCode::Escape), "levelMenuB", Way::Direct},
      {"MenuAMA", key(KeyCode::Menu), "levelMenuB", Way::Direct},
      {"BTT1", contact("Player"), "17", Way::Direct},
      {"BTT2", contact("Hit"), "17", Way::Direct},
      {"LL", contact("End"), "Game Over", Way::Direct},
      {"LLB", contact("End"), "Game Over B", Way::Direct},
      {"LLBTT23PathTVV", contact("Hit"), "Game Over B", Way::Direct},
      {"detectHit2TV", with<platform::Component>(nearlyEmptyBar, contact("Enemy")), "Game Over B", Way::Direct},
      {"detectHit3TVV",
       with<platform::Component>([](platform::Component& c) { static_cast<detectHit3TVV&>(c).opponent = "Enemy"; },
                                 contact("Enemy")),
       "Game Over B1", Way::Direct},
      {"LLBTT", contact("End"), "Game Over BTT", Way::Direct},
      {"LLBTT23Path", contact("Hit"), "Game Over BTT", Way::Direct},
      {"detectHit2", with<platform::Component>(nearlyEmptyBar, contact("Enemy")), "Game Over BTT", Way::Direct},
      {"LLBWin1", contact("Player"), "Win", Way::Direct},
      {"LLBWin2GE22", contact("Hit"), "Win", Way::Direct},
      {"LLBWin2T22TV", contact("End"), "Win", Way::Direct},
      {"LLBWin2", contact("Player"), "WinTT", Way::Direct},
      {"LLBWin2T22", contact("End"), "WinTT", Way::Direct},
      {"detectHit3", contacts("End", 35), "WinTT", Way::Direct},
      {"HitBK1", contacts("End", 35), "WinTT", Way::Direct},
      {"ButtonSettings", callOp("ButtonSettings", "ButtonMenu"), "levelMenuMo", Way::Direct},
      {"ChangeScene", callOp("ChangeScene", "ChangeToScene", "Credits"), "Credits", Way::Direct},
      {"ChangeScene1", callOp("ChangeScene1", "ChangeToScene", "Credits"), "Credits", Way::Direct},
      {"ChangeSTT", callOp("ChangeSTT", "ChangeToScene", "Credits"), "Credits", Way::Direct},
      {"LevelManagerUnlocked", callOp("LevelManagerUnlocked", "LevelSelect", "3"), "3", Way::Direct},
      {"respawn", contact("goal"), "#1", Way::Direct},
      {"PlayerManager", with<platform::Component>([](platform::Component&) { PlayerManager::health = 4; }, nothing()), "#1",
       Way::Direct},
      {"PlayerManager_C3", with<platform::Component>([](platform::Component&) { PlayerManager_C3::health = 4; }, nothing()), "#1",
       Way::Direct},
  };
}

// Test names have to be unique and made of letters, digits and underscores. The row index keeps
// them apart if a component is listed twice, for example "Example_0".
std::string caseName(const ::testing::TestParamInfo<CatalogueCase>& info) {
  return info.param.component + std::string("_") + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(MenuButtons, SceneCatalogue, ::testing::ValuesIn(menuButtons()), caseName);
// Both tables number their cases from 0, and the different prefixes keep the full test names
// distinct.
INSTANTIATE_TEST_SUITE_P(OtherLoads, SceneCatalogue, ::testing::ValuesIn(otherLoads()), caseName);

// ---------------------------------------------------------------- the loading screen's displays

class LoadingDisplays : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Menu");
    addScene("LoadScreen", {[this](platform::Engine& e, platform::SceneId s) {
               platform::Object& bar = e.createObject("bar", s);
               auto& slider = bar.addComponent<platform::Slider>();
               slider.maxValue = 100;
               bar.addComponent<ProgressBar>();
               // The probe writes into the fixture and not into the scene, so the samples are
               // still there when the loading scene has been replaced. The pointer must be set
               // before the first frame, as the probe does not check it.
               bar.addComponent<Probe>().seen = &shown;
             }});
    addSlowScene("1", 9);  // nine building steps: progress 10, 20, ... 90
    start("Menu");
  }
  // Records the bar's slider value at the end of each frame of the loading scene.
  struct Probe : platform::Component {
    std::vector<float>* seen = nullptr;
    // Reads the slider late in the frame, after the progress bar has had its turn to update it.
    void onLateFrame() override { seen->push_back(getComponent<platform::Slider>()->value()); }
  };
  std::vector<float> shown;
};

TEST_F(LoadingDisplays, ProgressBarFollowsTheLoad) {
  platform::Object& menu = object("menu");
  addByName(menu, "Example");
  frames(1);
  call(menu, "Example", "Loadlevel");
  frames(30);
  EXPECT_EQ(activeScene(), "1");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 0);
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  // Finding the middle step proves that the bar was updated along the way and did not jump from 0
  // to its last value.
  EXPECT_NE(std::find(shown.begin(), shown.end(), 50.0f), shown.end());
  EXPECT_EQ(shown.back(), 90);  // the frame before the level replaced the loading scene
}

TEST_F(LoadingDisplays, AButtonPressedTwiceShowsTheLoadingSceneTwiceAndLoadsOneTarget) {
  platform::Object& menu = object("menu");
  engine->dontDestroyOnLoad(menu);  // the button is still there for the second press
  addByName(menu, "Example");
  frames(1);
  call(menu, "Example", "Loadlevel");
  frames(3);  // the loading scene is up and the background load has begun
  call(menu, "Example", "Loadlevel");
  frames(40);
  // The second press shows the loading scene again and asks for "1" again, but the level opens
  // once: the second background load takes the place of the first.
  EXPECT_EQ(loadedScenes(), (std::vector<std::string>{"Menu", "LoadScreen", "LoadScreen", "1"}));
  EXPECT_EQ(requestedLoads("background"), (std::vector<std::string>{"1", "1"}));
}

// With no frame between the clicks the loading scene has not opened yet, so the second request
// merges with the first and one background load is recorded. In the test above, the same two calls
// three frames apart give two.
TEST_F(LoadingDisplays, TwoClicksInOneFrameShowTheLoadingSceneOnceAndLoadOneTarget) {
  platform::Object& menu = object("menu");
  addByName(menu, "Example");
  frames(1);
  call(menu, "Example", "Loadlevel");
  call(menu, "Example", "Loadlevel");
  frames(40);
  EXPECT_EQ(loadedScenes(), (std::vector<std::string>{"Menu", "LoadScreen", "1"}));
  EXPECT_EQ(requestedLoads("background"), std::vector<std::string>{"1"});
}

class PressAnyKey : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Menu");
    addScene("LoadScreen", {[this](platform::Engine& e, platform::SceneId s) {
               platform::Object& o = e.createObject("press", s);
               // The label exists from the moment the loading scene is built; until then the
               // pointer is null, which the first test checks before using it.
               label = &o.addComponent<platform::Text>();
               o.addComponent<PressAnyKeyToContinue>();
             }});
    addSlowScene("1", 3);
    start("Menu");
  }
  platform::Text* label = nullptr;
};

TEST_F(PressAnyKey, AutomaticLoadsNeverShowTheLabel) {
  // With false as the second argument the level opens as soon as it is ready, so there is no wait
  // for which the label would be needed.
  LoadingScreen::instance().Load("1", false, kLoadingScene);
  frames(3);
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->enabled());
  frames(10);
  EXPECT_EQ(activeScene(), "1");
}

TEST_F(PressAnyKey, AHeldBackLoadShowsTheLabelAndWaitsForAnyKey) {
  LoadingScreen::instance().Load("1", true, kLoadingScene);
  // The level has three building steps, so after 20 frames it has long been ready. Still being in
  // the loading scene shows that the load is held back and not merely slow.
  frames(20);
  EXPECT_EQ(activeScene(), "LoadScreen");
  EXPECT_TRUE(label->enabled());
  EXPECT_EQ(LoadingScreen::instance().Progress(), 100);
  press(KeyCode::Space);
  frames(3);
  EXPECT_EQ(activeScene(), "1");
}

TEST_F(FlowTest, ExampleAddictive2HidesShowsAndHidesItsSliderAroundTheAdditiveLoad) {
  addScene("Menu");
  addSlowScene("4", 5);
  start("Menu");
  platform::Object& button = object("button");
  const platform::Ref<platform::Object> buttonAlive(button);
  auto& slider = button.addComponent<platform::Slider>();
  slider.maxValue = 100;
  addByName(button, "ExampleAddictive2");
  frames(1);
  // The component hides its own object in the first frame, so the call below has to work on an
  // inactive object.
  EXPECT_FALSE(button.activeSelf());
  call(button, "ExampleAddictive2", "LoadAsync2");
  std::vector<bool> visible;
  for (int i = 0; i < 15; ++i) {
    frames(1);
    visible.push_back(button.activeSelf());
  }
  EXPECT_TRUE(visible.front());
  EXPECT_FALSE(visible.back());
  // More than three visible frames out of fifteen show that the slider stays up during the
  // five-step load and does not just flash.
  EXPECT_EQ(std::count(visible.begin(), visible.end(), true) > 3, true);
  // The menu stayed open and "4" joined it.
  ASSERT_EQ(engine->scenes().openScenes().size(), 2u);
  // An additive load leaves the active scene as it was, so the menu and its button live on.
  EXPECT_EQ(activeScene(), "Menu");
  EXPECT_TRUE(static_cast<bool>(buttonAlive));
}

TEST_F(FlowTest, ExampleAddictiveCallbacksEndWithItsScene) {
  addScene("Menu");
  addScene("LoadScreen");
  addScene("4");
  addScene("5");
  start("Menu");
  platform::Object& button = object("button");
  button.addComponent<platform::Slider>();
  addByName(button, "ExampleAddictive");
  frames(1);
  call(button, "ExampleAddictive", "LoadAsync");
  frames(20);
  // Opening "4" through the loading screen replaced the menu, and the button was destroyed with
  // it.
  EXPECT_EQ(activeScene(), "4");
  // The menu's component is gone; a later additive load must not call it.
  LoadingScreen::instance().LoadAdditive("5");
  frames(20);
  // The two open scenes are "4" and the added "5". A callback left over from the menu would have
  // run on a destroyed component during these frames.
  EXPECT_EQ(engine->scenes().openScenes().size(), 2u);
}

}  // namespace
}  // namespace flowtest
