// The order of one frame, when new components start, and who gets no callbacks.
#include <gtest/gtest.h>

#include <functional>

#include "support/call_recorder.h"
#include "support/test_engine.h"

using namespace platform;
using test::CallLog;
using test::RecordingComponent;

namespace {

// Records like its base and also uses a delayed call, two routines and destruction.
class FrameProbe : public RecordingComponent {
 public:
  using RecordingComponent::RecordingComponent;
  Ref<Object> victim;
  void onStart() override {
    RecordingComponent::onStart();
    startRoutine(everyFrame());
  }
  void onFrame() override {
    RecordingComponent::onFrame();
    invoke(&FrameProbe::call, 0);
    if (victim && Time::frameCount() == 1) engine().destroy(*victim);
  }
  void call() { rec("call"); }
  Routine everyFrame() {
    while (true) {
      co_await nextFrame();
      rec("routine");
      co_await endOfFrame();
      rec("endOfFrame");
    }
  }
};

TEST(FrameOrder, OneFrameRunsItsPhasesInOrder) {
  CallLog log;               // outlives the engine, whose end still records
  test::TestEngine t(0.02);  // one fixed step per frame
  t.engine.addSystem(std::make_unique<test::RecordingSystem>(log));
  auto& probe = t.engine.createObject("probe").addComponent<FrameProbe>(log, "A");
  Object& victim = t.engine.createObject("victim");
  victim.addComponent<RecordingComponent>(log, "V");
  probe.victim = victim;
  t.step();  // frame 0: starts
  log.clear();
  t.step();  // frame 1: everything, and the victim is destroyed at its end
  const CallLog expected{"sys.input",    "A.fixed",
                         "V.fixed",      "sys.physics",
                         "sys.contacts", "A.frame",
                         "V.frame",      "A.call",
                         "A.routine",    "sys.animation",
                         "A.late",       "V.late",
                         "sys.render",   "sys.guiBegin",
                         "A.gui",        "V.gui",
                         "sys.guiEnd",   "sys.present",
                         "A.endOfFrame", "V.disable",
                         "V.destroy",    "sys.destroyed victim",
                         "sys.endFrame"};
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(probe.victim);
}

TEST(FrameOrder, CreationAndStartComeBeforeTheFirstStep) {
  CallLog log;  // outlives the engine, whose end still records
  test::TestEngine t(0.02);
  t.engine.createObject("a").addComponent<RecordingComponent>(log, "A");
  t.engine.createObject("b").addComponent<RecordingComponent>(log, "B");
  EXPECT_EQ(log, (CallLog{"A.create", "A.enable", "B.create", "B.enable"}));
  log.clear();
  t.step();
  EXPECT_EQ(log,
            (CallLog{"A.start", "B.start", "A.fixed", "B.fixed", "A.frame", "B.frame", "A.late", "B.late", "A.gui", "B.gui"}));
}

// A component that creates another one in a chosen phase of frame 1.
class Spawner : public RecordingComponent {
 public:
  Spawner(CallLog& log, Phase when) : RecordingComponent(log, "S"), log_(log), when_(when) {}
  void onFixedStep() override { spawnIf(Phase::FixedStep); }
  void onFrame() override { spawnIf(Phase::Frame); }
  void onLateFrame() override { spawnIf(Phase::LateFrame); }

 private:
  void spawnIf(Phase p) {
    if (p != when_ || Time::frameCount() != 1 || spawned_) return;
    spawned_ = true;
    log_.push_back("spawn");
    engine().createObject("n").addComponent<RecordingComponent>(log_, "N");
  }
  CallLog& log_;
  Phase when_;
  bool spawned_ = false;
};

struct SpawnCase {
  Phase when;
  CallLog expected;  // the spawned component's callbacks over frames 1 and 2
};

class CreatedDuringAFrame : public ::testing::TestWithParam<SpawnCase> {};

TEST_P(CreatedDuringAFrame, StartsBeforeItsFirstStep) {
  CallLog log;  // outlives the engine, whose end still records
  test::TestEngine t(0.02);
  t.engine.createObject("s").addComponent<Spawner>(log, GetParam().when);
  t.step();
  log.clear();
  t.step(2);
  CallLog mine = test::entriesOf(log, "N");
  EXPECT_EQ(mine, GetParam().expected);
  // Created (onCreate, onEnable) at once, inside the spawning callback.
  long spawn = test::indexOf(log, "spawn");
  EXPECT_EQ(test::indexOf(log, "N.create"), spawn + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, CreatedDuringAFrame,
    ::testing::Values(
        SpawnCase{Phase::FixedStep,
                  {"N.create", "N.enable", "N.start", "N.frame", "N.late", "N.gui", "N.fixed", "N.frame", "N.late", "N.gui"}},
        SpawnCase{Phase::Frame, {"N.create", "N.enable", "N.start", "N.late", "N.gui", "N.fixed", "N.frame", "N.late", "N.gui"}},
        // Too late for this frame's start points: the GUI pass skips it, the next frame starts it.
        SpawnCase{Phase::LateFrame, {"N.create", "N.enable", "N.start", "N.fixed", "N.frame", "N.late", "N.gui"}}),
    [](const auto& info) {
      switch (info.param.when) {
        case Phase::FixedStep: return std::string("InAFixedStep");
        case Phase::Frame: return std::string("InAFrame");
        default: return std::string("InALateFrame");
      }
    });

TEST(FrameOrder, DisabledComponentGetsOnlyTheTransitions) {
  CallLog log;  // outlives the engine, whose end still records
  test::TestEngine t(0.02);
  auto& c = t.engine.createObject("a").addComponent<RecordingComponent>(log, "A");
  t.step();
  log.clear();
  c.setEnabled(false);
  c.setEnabled(false);  // no second transition
  t.step(3);
  EXPECT_EQ(log, (CallLog{"A.disable"}));
  log.clear();
  c.setEnabled(true);
  t.step();
  // No second start.
  EXPECT_EQ(log, (CallLog{"A.enable", "A.fixed", "A.frame", "A.late", "A.gui"}));
}

TEST(FrameOrder, ComponentDisabledBeforeItStartsStartsWhenEnabled) {
  CallLog log;  // outlives the engine, whose end still records
  test::TestEngine t(0.02);
  auto& c = t.engine.createObject("a").addComponent<RecordingComponent>(log, "A");
  c.setEnabled(false);
  t.step(2);
  EXPECT_EQ(log, (CallLog{"A.create", "A.enable", "A.disable"}));
  log.clear();
  c.setEnabled(true);
  t.step();
  EXPECT_EQ(log, (CallLog{"A.enable", "A.start", "A.fixed", "A.frame", "A.late", "A.gui"}));
}

TEST(FrameOrder, InactiveHierarchyGetsNoCallbacks) {
  CallLog log;  // outlives the engine, whose end still records
  test::TestEngine t(0.02);
  Object& parent = t.engine.createObject("parent");
  Object& child = t.engine.createObject("child");
  child.transform().setParent(&parent.transform());
  parent.setActive(false);
  // Never active yet: not even created.
  child.addComponent<RecordingComponent>(log, "C");
  t.step(3);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_TRUE(child.activeSelf());

  parent.setActive(true);
  t.step();
  EXPECT_EQ(log, (CallLog{"C.create", "C.enable", "C.start", "C.fixed", "C.frame", "C.late", "C.gui"}));
  log.clear();

  parent.setActive(false);
  t.step(2);
  parent.setActive(true);
  EXPECT_EQ(log, (CallLog{"C.disable", "C.enable"}));
}

TEST(FrameOrder, ReparentingUnderAnInactiveObjectDeactivates) {
  CallLog log;  // outlives the engine, whose end still records
  test::TestEngine t(0.02);
  Object& hidden = t.engine.createObject("hidden");
  hidden.setActive(false);
  Object& o = t.engine.createObject("o");
  o.addComponent<RecordingComponent>(log, "O");
  t.step();
  log.clear();
  o.transform().setParent(&hidden.transform());
  EXPECT_FALSE(o.activeInHierarchy());
  t.step();
  o.transform().setParent(nullptr);
  EXPECT_EQ(log, (CallLog{"O.disable", "O.enable"}));
}

}  // namespace
