// Scene loading: direct, background (held back or not), additive, kept objects, unknown names,
// and look-ups across open scenes.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "support/call_recorder.h"
#include "support/code_scenes.h"
#include "support/test_engine.h"

using namespace platform;
using test::CallLog;
using test::RecordingComponent;

namespace {

// Each scene holds one object named after the scene, with a recording component; "Big" has
// twenty objects built one per loading step.
struct SceneFixture : ::testing::Test {
  // Declared before the engine, so it is destroyed after it: members go in reverse order, and a
  // callback that runs while the engine shuts down still has a log to write to.
  CallLog log;
  test::TestEngine t;
  test::CodeScenes* scenes = nullptr;

  void SetUp() override {
    // Makes a builder for a scene with a single object. The inner lambda takes the name by value
    // because it runs later, when the scene loads, long after this call has returned.
    auto one = [this](const std::string& name) {
      return [this, name](Engine& e, SceneId s) { e.createObject(name, s).addComponent<RecordingComponent>(log, name); };
    };
    // The order here sets the build indexes: Menu is 0, Level1 is 1 and Level2 is 2, which
    // LoadByBuildIndex relies on.
    scenes = &test::useCodeScenes(t.engine, {{"Menu", one("Menu")}, {"Level1", one("Level1")}, {"Level2", one("Level2")}});
    std::vector<test::SceneBuilder> pieces;
    for (int i = 0; i < 20; ++i)
      pieces.push_back([this, i](Engine& e, SceneId s) {
        e.createObject("Big" + std::to_string(i), s).addComponent<RecordingComponent>(log, "Big" + std::to_string(i));
      });
    scenes->addPieces("Big", std::move(pieces));
    // Giving a scene its content and putting it in the build list are separate steps; a name that
    // is not in the list is refused.
    t.engine.scenes().addScene("Big");
    // The load takes effect at once, and the step then runs frame 0, so a test body starts with
    // Menu live and its first step is frame 1.
    ASSERT_TRUE(t.engine.scenes().loadNow("Menu"));
    t.step();
  }
  std::string active() const { return t.engine.scenes().activeScene().name; }
};

TEST_F(SceneFixture, TwoDirectLoadsInOneFrameTheLastWins) {
  t.engine.scenes().loadScene("Level1");
  t.engine.scenes().loadScene("Level2");
  EXPECT_EQ(active(), "Menu");  // nothing changes before the next frame
  t.step();
  EXPECT_EQ(active(), "Level2");
  // The first request was replaced before any work was done for it, so Level1 was never even
  // prepared.
  EXPECT_EQ(scenes->prepareCount("Level1"), 0);
  EXPECT_EQ(t.engine.find("Menu"), nullptr);
  ASSERT_NE(t.engine.find("Level2"), nullptr);
  EXPECT_EQ(t.engine.scenes().history().back().scene, "Level2");
  EXPECT_EQ(t.engine.scenes().requests().size(), 3u);  // the first load and both requests
  // The old scene ended, the new one was created and started in that frame.
  EXPECT_LT(test::indexOf(log, "Menu.destroy"), test::indexOf(log, "Level2.create"));
  // indexOf gives -1 for an entry that is not in the log.
  EXPECT_NE(test::indexOf(log, "Level2.start"), -1);
}

TEST_F(SceneFixture, LoadByBuildIndex) {
  t.engine.scenes().loadScene(2);
  t.step();
  EXPECT_EQ(active(), "Level2");
  EXPECT_EQ(t.engine.scenes().activeScene().buildIndex, 2);
}

TEST_F(SceneFixture, HeldBackBackgroundLoadWaitsAtNinetyPercent) {
  auto load = t.engine.scenes().loadSceneAsync("Big");
  ASSERT_TRUE(load);
  // Set before the first step, so the load has no chance to go live.
  load->setAllowSceneActivation(false);
  // Below any real progress, so the first comparison in the loop passes.
  float last = -1;
  // Forty frames are twice the twenty pieces, so building is over well before the loop ends and
  // the remaining frames show that the progress stays put.
  for (int i = 0; i < 40; ++i) {
    t.step();
    EXPECT_GE(load->progress(), last);
    last = load->progress();
  }
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_FALSE(load->isDone());
  EXPECT_EQ(active(), "Menu");
  // Built but not live: not found, and no callbacks yet.
  EXPECT_EQ(t.engine.find("Big0"), nullptr);
  EXPECT_TRUE(test::entriesOf(log, "Big0").empty());

  load->setAllowSceneActivation(true);
  // Everything is already built, so one frame is enough to swap the scenes.
  t.step();
  EXPECT_TRUE(load->isDone());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(active(), "Big");
  EXPECT_EQ(t.engine.find("Menu"), nullptr);
  EXPECT_NE(t.engine.find("Big19"), nullptr);
  EXPECT_EQ(test::entriesOf(log, "Big0").front(), "Big0.create");
}

TEST_F(SceneFixture, BackgroundLoadShowsProgressOverSeveralFrames) {
  auto load = t.engine.scenes().loadSceneAsync("Big");
  std::vector<float> seen;
  // The limit of 30 makes a load that never finishes fail at the assertion below instead of
  // hanging the test.
  for (int i = 0; i < 30 && !load->isDone(); ++i) {
    t.step();
    seen.push_back(load->progress());
  }
  ASSERT_TRUE(load->isDone());
  // The twenty pieces must be spread over frames; building them all in one go would leave a single
  // reading here.
  EXPECT_GT(seen.size(), 5u);
  EXPECT_LT(seen.front(), 0.5f);
  EXPECT_EQ(active(), "Big");
}

TEST_F(SceneFixture, AdditiveLoadKeepsTheOpenScene) {
  // The second argument asks for an additive load: the scene opens beside the others instead of
  // replacing them.
  auto load = t.engine.scenes().loadSceneAsync("Level1", true);
  for (int i = 0; i < 20 && !load->isDone(); ++i) t.step();
  ASSERT_TRUE(load->isDone());
  // Opening a second scene does not make it the active one.
  EXPECT_EQ(active(), "Menu");
  ASSERT_EQ(t.engine.scenes().openScenes().size(), 2u);
  EXPECT_NE(t.engine.find("Menu"), nullptr);
  EXPECT_NE(t.engine.find("Level1"), nullptr);
  // One component from each scene: the search covers all open scenes, not just the active one.
  EXPECT_EQ(t.engine.findObjectsOfType<RecordingComponent>().size(), 2u);
  // A direct load then replaces both.
  t.engine.scenes().loadScene("Level2");
  t.step();
  EXPECT_EQ(t.engine.scenes().openScenes().size(), 1u);
  EXPECT_EQ(t.engine.find("Level1"), nullptr);
}

TEST_F(SceneFixture, KeptObjectSurvivesALoadAndKeepsRunning) {
  Object& keeper = *t.engine.find("Menu");
  Object& child = t.engine.createObject("child", keeper.scene());
  child.transform().setParent(&keeper.transform());
  // Called on the child, yet its parent must survive as well, since the path Menu/child is looked
  // up after the load.
  t.engine.dontDestroyOnLoad(child);  // keeps the whole hierarchy
  // Drops the entries from SetUp; otherwise the search for Menu.create below would find the one
  // from the first load.
  log.clear();
  t.engine.scenes().loadScene("Level1");
  t.step(2);
  EXPECT_EQ(active(), "Level1");
  // Comparing addresses shows that this is the same object and not a new one with the same name.
  EXPECT_EQ(t.engine.find("Menu"), &keeper);
  EXPECT_EQ(t.engine.find("Menu/child"), &child);
  // Not ended, not created again, still running.
  CallLog menu = test::entriesOf(log, "Menu");
  EXPECT_EQ(test::indexOf(menu, "Menu.disable"), -1);
  EXPECT_EQ(test::indexOf(menu, "Menu.create"), -1);
  EXPECT_NE(test::indexOf(menu, "Menu.frame"), -1);
}

TEST_F(SceneFixture, ObjectKeptWhileItsSceneIsBuiltIsCreatedWithIt) {
  // Here the object is marked as kept while its scene is still being built, before any of its
  // callbacks have run. It must still get its create call along with that scene, and then outlive
  // the scene.
  scenes->add("Keeps", [this](Engine& e, SceneId s) {
    Object& o = e.createObject("Kept", s);
    o.addComponent<RecordingComponent>(log, "Kept");
    e.dontDestroyOnLoad(o);
  });
  t.engine.scenes().addScene("Keeps");
  t.engine.scenes().loadScene("Keeps");
  t.step();
  EXPECT_EQ(test::entriesOf(log, "Kept").front(), "Kept.create");
  t.engine.scenes().loadScene("Level1");
  t.step();
  EXPECT_NE(t.engine.find("Kept"), nullptr);
  // Exactly one creation over both loads: neither skipped because the object was kept, nor
  // repeated when Level1 came in.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Kept.create"), 1);
  EXPECT_EQ(test::indexOf(log, "Kept.destroy"), -1);
}

TEST_F(SceneFixture, UnknownNameLogsOnceAndChangesNothing) {
  struct Case {
    std::function<void(SceneManager&)> request;
    std::string message;
  };
  // Covers each way to ask: by name, in the background, additive, with an empty name, and by an
  // index past the end or below zero. The build list has four scenes here, so 7 is out of range.
  const Case cases[] = {
      {[](SceneManager& m) { m.loadScene("Nowhere"); }, "Scene 'Nowhere' is not in the build list"},
      {[](SceneManager& m) { m.loadSceneAsync("Nowhere"); }, "Scene 'Nowhere' is not in the build list"},
      {[](SceneManager& m) { m.loadSceneAsync("Nowhere", true); }, "Scene 'Nowhere' is not in the build list"},
      {[](SceneManager& m) { m.loadScene(""); }, "Scene '' is not in the build list"},
      {[](SceneManager& m) { m.loadScene(7); }, "Scene with build index 7 is not in the build list"},
      {[](SceneManager& m) { m.loadScene(-1); }, "Scene with build index -1 is not in the build list"},
  };
  for (const Case& c : cases) {
    Log::clear();
    c.request(t.engine.scenes());
    // Three frames rather than one, so that an error repeated every frame would push the count
    // above 1.
    t.step(3);
    EXPECT_EQ(Log::count(LogChannel::Error, c.message), 1u) << c.message;
    // Together with the line above: the expected error once, and no other entry on any channel.
    EXPECT_EQ(Log::entries().size(), 1u) << c.message;
    EXPECT_EQ(active(), "Menu");
    EXPECT_NE(t.engine.find("Menu"), nullptr);
    // A refused request is still recorded, marked as refused.
    EXPECT_TRUE(t.engine.scenes().requests().back().refused);
  }
}

TEST_F(SceneFixture, AFailedLoadLeavesNothingBehind) {
  scenes->addBroken("Broken", "assets/scenes/Broken.json: bad object");
  // The scene is in the build list, so the request is accepted and the failure comes from the
  // loading itself, unlike the unknown names above.
  t.engine.scenes().addScene("Broken");
  t.engine.scenes().loadScene("Broken");
  t.step();
  EXPECT_EQ(active(), "Menu");
  EXPECT_EQ(Log::count(LogChannel::Error, "assets/scenes/Broken.json: bad object"), 1u);
  auto load = t.engine.scenes().loadSceneAsync("Broken");
  t.step(2);
  EXPECT_TRUE(load->failed());
  // A failed load also counts as done, so a loop that waits for isDone() ends; failed() tells the
  // two outcomes apart.
  EXPECT_TRUE(load->isDone());
  EXPECT_EQ(active(), "Menu");
}

TEST_F(SceneFixture, AbandonedBackgroundLoadDiscardsItsObjects) {
  auto load = t.engine.scenes().loadSceneAsync("Big");
  // Four frames leave the load unfinished, as the progress test needs more than five for the same
  // scene.
  t.step(4);
  t.engine.scenes().abandon(load);
  t.step(20);
  EXPECT_EQ(active(), "Menu");
  EXPECT_TRUE(test::entriesOf(log, "Big0").empty());  // never created, so never ended either
  // Only the Menu object is left.
  EXPECT_EQ(t.engine.liveObjects().size(), 1u);
}

// Loads a scene at once from inside its own frame: the old scene (with this very component)
// goes while the callback still runs; nothing may be freed under it.
class ImpatientLoader : public Component {
 public:
  void onFrame() override {
    // Frame 0 ran in SetUp, so this is the second of the test's three steps. The third then runs
    // with the old scene gone.
    if (Time::frameCount() == 2) engine().scenes().loadNow("Level1");
  }
};

TEST_F(SceneFixture, LoadingAtOnceFromACallbackIsSafe) {
  t.engine.find("Menu")->addComponent<ImpatientLoader>();
  t.step(3);
  EXPECT_EQ(active(), "Level1");
  EXPECT_EQ(t.engine.find("Menu"), nullptr);
}

TEST_F(SceneFixture, FindWalksPathsAndSeesOnlyActiveObjects) {
  Object& menu = *t.engine.find("Menu");
  Object& panel = t.engine.createObject("Panel", menu.scene());
  Object& button = t.engine.createObject("Button", menu.scene());
  panel.transform().setParent(&menu.transform());
  button.transform().setParent(&panel.transform());
  EXPECT_EQ(t.engine.find("Menu/Panel/Button"), &button);
  // Without a leading slash a path may start at any depth; with one, its first name must be a
  // root.
  EXPECT_EQ(t.engine.find("Panel/Button"), &button);
  EXPECT_EQ(t.engine.find("/Menu/Panel"), &panel);
  EXPECT_EQ(t.engine.find("/Panel/Button"), nullptr);  // Panel is not a root
  EXPECT_EQ(t.engine.find("Button"), &button);
  // Empty names, a trailing or doubled slash and unknown parts match nothing; they are not skipped
  // over to find a near match.
  for (const char* nothing : {"", "/", "Menu/", "Menu//Button", "Menu/Nope", "Nope/Panel"})
    EXPECT_EQ(t.engine.find(nothing), nullptr) << nothing;
  panel.setActive(false);
  EXPECT_EQ(t.engine.find("Menu/Panel/Button"), nullptr);
  // Button's own active flag was not touched; it is hidden because its parent is inactive.
  EXPECT_EQ(t.engine.find("Button"), nullptr);
}

}  // namespace
