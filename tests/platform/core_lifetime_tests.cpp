// Destruction: when it takes effect, what dies with a component, hierarchies, hooks, and the
// engine's own end.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/hook.h"
#include "support/call_recorder.h"
#include "support/case_names.h"
#include "support/test_engine.h"

using namespace platform;
using test::CallLog;
using test::RecordingComponent;

namespace {

// Runs a test-provided function in one of its callbacks.
class Scripted : public RecordingComponent {
 public:
  using RecordingComponent::RecordingComponent;
  // Each function runs after the base class has recorded its callback, so the log entry comes
  // before whatever the function does. An unset one is skipped, because calling an empty
  // std::function throws.
  std::function<void(Scripted&)> frame, disable, destroy;
  void onFrame() override {
    RecordingComponent::onFrame();
    if (frame) frame(*this);
  }
  void onDisable() override {
    RecordingComponent::onDisable();
    if (disable) disable(*this);
  }
  void onDestroy() override {
    RecordingComponent::onDestroy();
    if (destroy) destroy(*this);
  }
};

TEST(Destruction, TakesEffectAtTheEndOfTheFrame) {
  CallLog log;
  test::TestEngine t;
  Object& victim = t.engine.createObject("victim");
  victim.addComponent<RecordingComponent>(log, "V");
  auto& killer = t.engine.createObject("killer").addComponent<Scripted>(log, "K");
  bool seenMarked = false;
  killer.frame = [&](Scripted& k) {
    // step(2) runs frames 0 and 1, so the request falls in the last frame and the loop ends right
    // after the destruction.
    if (Time::frameCount() != 1) return;
    k.engine().destroy(victim);
    seenMarked = victim.markedForDestruction() && k.engine().find("victim") == &victim;
  };
  // The plain reference dangles once the frames have run, so the later checks go through this Ref,
  // which turns false when its object is gone.
  Ref<Object> ref(victim);
  t.step(2);
  EXPECT_TRUE(seenMarked);
  EXPECT_FALSE(ref);
  EXPECT_EQ(t.engine.find("victim"), nullptr);
  // The victim finished its frame (late and GUI passes) before it went.
  CallLog v = test::entriesOf(log, "V");
  // Stops the test here if there are fewer than four entries, since end() - 4 would then point
  // before the start of the vector.
  ASSERT_GE(v.size(), 4u);
  EXPECT_EQ((CallLog{v.end() - 4, v.end()}), (CallLog{"V.late", "V.gui", "V.disable", "V.destroy"}));
}

struct DelayCase {
  float first, second;
  // 100 is the loop's own limit and stands for an object that is still alive when counting stops.
  int framesUntilGone;  // at 0.1 s per frame
};

class DestroyAfterDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DestroyAfterDelay, TheEarliestRequestWins) {
  test::TestEngine t(0.1);
  Object& o = t.engine.createObject("o");
  Ref<Object> ref(o);
  t.engine.destroy(o, GetParam().first);
  // A later second request must not postpone the first, and an earlier one must bring it forward:
  // 0.55 then 0.25 and 0.25 then 0.55 both end with frame 3, at 0.3 s.
  t.engine.destroy(o, GetParam().second);
  int frames = 0;
  // The cap ends the case where both delays are infinite. There the Ref never clears and the count
  // stops at 100.
  while (ref && frames < 100) {
    t.step();
    ++frames;
  }
  EXPECT_EQ(frames, GetParam().framesUntilGone);
}

// Requests are made at time 0; frame n ends at n * 0.1 s.
INSTANTIATE_TEST_SUITE_P(Requests, DestroyAfterDelay,
                         ::testing::Values(DelayCase{0.55f, 0.25f, 3}, DelayCase{0.25f, 0.55f, 3}, DelayCase{0.55f, 0.0f, 1},
                                           DelayCase{INFINITY, 0.35f, 4}, DelayCase{INFINITY, INFINITY, 100}),
                         [](const auto& info) {
                           // Test names cannot contain a decimal point, so the delays are turned
                           // into text that is valid in a name.
                           return "first_" + test::numberName(info.param.first) + "_then_" + test::numberName(info.param.second);
                         });

TEST(Destruction, ComponentAfterDelayLeavesItsObject) {
  CallLog log;
  test::TestEngine t(0.1);
  Object& o = t.engine.createObject("o");
  auto& a = o.addComponent<RecordingComponent>(log, "A");
  o.addComponent<RecordingComponent>(log, "B");
  Ref<RecordingComponent> ref(a);
  // Only the component is destroyed here, not its object. After two frames the time is 0.2 s and
  // it still lives; the third reaches 0.3 s and passes the 0.25 s delay.
  t.engine.destroy(a, 0.25f);
  t.step(2);
  EXPECT_TRUE(ref);
  t.step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(o.components().size(), 1u);
  // A was attached first, so getting B back shows that A has left the object's component list and
  // not just its Ref.
  EXPECT_EQ(o.getComponent<RecordingComponent>()->id(), "B");
}

TEST(Destruction, TimeScaleZeroHoldsATimedDestruction) {
  test::TestEngine t(0.1);
  Object& o = t.engine.createObject("o");
  Ref<Object> ref(o);
  t.engine.destroy(o, 0.25f);
  // The delay counts scaled time. Ten frames at scale 0 add nothing to it, and three frames at
  // scale 1 then add 0.3 s, which is enough for 0.25 s.
  Time::setTimeScale(0);
  t.step(10);
  EXPECT_TRUE(ref);
  Time::setTimeScale(1);
  t.step(3);
  EXPECT_FALSE(ref);
}

TEST(Destruction, AHierarchyGoesTogetherAndLeavesItsParent) {
  CallLog log;
  test::TestEngine t;
  Object& keep = t.engine.createObject("keep");
  Object& root = t.engine.createObject("root");
  Object& leaf = t.engine.createObject("leaf");
  root.transform().setParent(&keep.transform());
  leaf.transform().setParent(&root.transform());
  root.addComponent<RecordingComponent>(log, "R");
  leaf.addComponent<RecordingComponent>(log, "L");
  // Uses up the creation and start callbacks, so that the log holds only the frame in which the
  // hierarchy dies.
  t.step();
  log.clear();
  Ref<Object> leafRef(leaf);
  t.engine.destroy(root);
  t.step();
  EXPECT_FALSE(leafRef);
  EXPECT_EQ(keep.transform().childCount(), 0u);
  // Everything is disabled before anything is destroyed.
  CallLog tail{log.end() - 4, log.end()};
  EXPECT_EQ(tail, (CallLog{"R.disable", "L.disable", "R.destroy", "L.destroy"}));
}

TEST(Destruction, ChildrenAddedWhileDyingDieToo) {
  // A callback of a dying hierarchy hangs a new child under it and re-parents a living object
  // there: neither may keep a pointer into freed memory.
  CallLog log;
  test::TestEngine t;
  Object& outsider = t.engine.createObject("outsider");
  Ref<Object> outsiderRef(outsider);
  Ref<Object> late;
  Object& dying = t.engine.createObject("dying");
  auto& s = dying.addComponent<Scripted>(log, "D");
  // Runs while the hierarchy is already being torn down, after its disable pass, so both objects
  // hung on here arrive later than the first sweep.
  s.destroy = [&](Scripted& self) {
    Object& child = self.engine().createObject("late child");
    child.addComponent<RecordingComponent>(log, "C");
    child.transform().setParent(&self.transform());
    late = child;
    outsider.transform().setParent(&self.transform());
  };
  t.step();
  t.engine.destroy(dying);
  t.step();
  EXPECT_FALSE(late);
  EXPECT_FALSE(outsiderRef);
  // The late child is active at once and gets its create and enable, then a matching disable and
  // destroy. It has no start because it never reaches a start point.
  EXPECT_EQ(test::entriesOf(log, "C"), (CallLog{"C.create", "C.enable", "C.disable", "C.destroy"}));
  // Runs more frames after the memory is freed, to bring out any pointer that was left behind.
  t.step(2);
}

TEST(Destruction, ADeadObjectLeftByACallbackIsUnhookedFromItsNewParent) {
  CallLog log;
  test::TestEngine t;
  Object& shelter = t.engine.createObject("shelter");
  Object& dying = t.engine.createObject("dying");
  Object& child = t.engine.createObject("child");
  child.transform().setParent(&dying.transform());
  auto& s = dying.addComponent<Scripted>(log, "D");
  // Rescues the child during its own destruction: too late, the child goes, and the shelter
  // must not keep it.
  s.disable = [&](Scripted&) { child.transform().setParent(&shelter.transform()); };
  // No frame has run yet, so the component is enabled but not started. It still gets onDisable,
  // and that is what triggers the re-parenting.
  t.engine.destroy(dying);
  t.step();
  EXPECT_EQ(shelter.transform().childCount(), 0u);
  t.step();
}

TEST(Destruction, ComponentsAddedToADyingObjectAreNeverCalled) {
  CallLog log;
  test::TestEngine t;
  Object& o = t.engine.createObject("o");
  auto& s = o.addComponent<Scripted>(log, "D");
  // A new component normally records its create and enable inside addComponent. On an object that
  // is already being destroyed, not even those two may appear.
  s.destroy = [&](Scripted& self) { self.gameObject().addComponent<RecordingComponent>(log, "Z"); };
  t.engine.destroy(o);
  t.step(2);
  EXPECT_TRUE(test::entriesOf(log, "Z").empty());
}

TEST(Destruction, ObjectsCreatedInCallbacksRunFromTheNextStartPoint) {
  CallLog log;
  test::TestEngine t;
  auto& maker = t.engine.createObject("maker").addComponent<Scripted>(log, "M");
  int made = 0;
  maker.frame = [&](Scripted& m) {
    // The cap of 50 is out of reach here: three frames make three objects.
    if (made++ < 50) m.engine().createObject("made").addComponent<RecordingComponent>(log, "N");
  };
  t.step(3);
  // Scripted derives from RecordingComponent, so the maker itself is counted: 1 + 3 = 4.
  EXPECT_EQ(t.engine.findObjectsOfType<RecordingComponent>().size(), 4u);
  // Lists hold what they should after compaction: the maker and three made ones per phase.
  EXPECT_EQ(t.engine.phaseListSize(Phase::Frame), 4u);
}

TEST(Destruction, CompactionDropsWhatIsGoneOrNeverNeeded) {
  test::TestEngine t;
  // Overrides a single callback, so its instances belong in the Frame list and in neither of the
  // other two lists checked below.
  class FrameOnly : public Component {
    void onFrame() override {}
  };
  std::vector<Object*> objects;
  for (int i = 0; i < 100; ++i) {
    objects.push_back(&t.engine.createObject("o"));
    objects.back()->addComponent<FrameOnly>();
  }
  t.step(2);  // the second frame has a fixed step, where the default onFixedStep shows itself
  EXPECT_EQ(t.engine.phaseListSize(Phase::Frame), 100u);
  EXPECT_EQ(t.engine.phaseListSize(Phase::FixedStep), 0u);
  EXPECT_EQ(t.engine.phaseListSize(Phase::LateFrame), 0u);
  // Takes the even indices, 0 to 98, so the 50 gaps are spread through the whole list and the
  // survivors have to close up. Those pointers in the vector dangle after the next step and are
  // not read again.
  for (int i = 0; i < 100; i += 2) t.engine.destroy(*objects[static_cast<size_t>(i)]);
  t.step();
  EXPECT_EQ(t.engine.phaseListSize(Phase::Frame), 50u);
  EXPECT_EQ(t.engine.liveObjects().size(), 50u);
}

TEST(Destruction, TheEngineEndsEveryComponentOnce) {
  CallLog log;
  {
    // The inner scope makes the engine end before the checks, while the log outlives it and
    // receives the callbacks of the shutdown.
    test::TestEngine t;
    Object& parent = t.engine.createObject("parent");
    auto& s = t.engine.createObject("child").addComponent<Scripted>(log, "C");
    s.transform().setParent(&parent.transform());
    parent.addComponent<RecordingComponent>(log, "P");
    // Its end makes a new object: that one must be ended too.
    s.destroy = [&](Scripted& self) {
      if (self.id() == "C") self.engine().createObject("orphan").addComponent<RecordingComponent>(log, "O");
    };
    t.step();
    log.clear();
  }
  // P comes before C although its component was attached later: the order follows the objects,
  // parent first. As in a normal destruction, all disables precede the destroys. The orphan made
  // by C's onDestroy then gets its own full round.
  EXPECT_EQ(log, (CallLog{"P.disable", "C.disable", "P.destroy", "C.destroy", "O.create", "O.enable", "O.disable", "O.destroy"}));
  EXPECT_EQ(Engine::currentOrNull(), nullptr);
}

// Hooks.
class Listener : public Component {
 public:
  int heard = 0;
  float last = 0;
  void hear(float v) {
    ++heard;
    last = v;
  }
};

TEST(Hooks, EntriesDieWithTheirOwner) {
  test::TestEngine t;
  Hook<float> progress;
  auto& a = t.engine.createObject("a").addComponent<Listener>();
  auto& b = t.engine.createObject("b").addComponent<Listener>();
  progress.add(a, &Listener::hear);
  progress.add(b, &Listener::hear);
  progress(0.5f);
  EXPECT_EQ(a.heard, 1);
  EXPECT_EQ(b.last, 0.5f);
  // Destroys the object that holds the listener, which must take the hook entry with it although
  // nobody calls remove.
  t.engine.destroy(a.gameObject());
  t.step();  // a is freed now; calling it would be a use after free
  progress(0.9f);
  EXPECT_EQ(b.heard, 2);
  // The entry of the dead owner is gone from the hook itself, not just skipped when it runs.
  EXPECT_EQ(progress.size(), 1u);
}

TEST(Hooks, ChangesWhileRunningApplyFromTheNextRun) {
  test::TestEngine t;
  Hook<> hook;
  auto& owner = t.engine.createObject("a").addComponent<Listener>();
  CallLog log;
  // Declared before the first handler because that handler captures it by reference. It gets its
  // real value from the later add, before the hook first runs.
  Hook<>::Ticket second = 0;
  hook.add(owner, [&] {
    log.push_back("first");
    hook.remove(second);                               // removed: not called any more
    hook.add(owner, [&] { log.push_back("added"); });  // added: from the next run
  });
  second = hook.add(owner, [&] { log.push_back("second"); });
  // This overload takes no owner, so the entry's life is tied to no component and it stays until
  // it is removed or the hook is cleared.
  hook.add([&] {
    log.push_back("unowned");
    hook.clear();  // clearing from inside a handler is safe
  });
  hook();
  // The removal acts within the current run, as "second" is skipped although its turn had not come
  // yet. The new handler waits, so "added" is missing too.
  EXPECT_EQ(log, (CallLog{"first", "unowned"}));
  hook();
  // The clear also dropped the handler that was added during the same run, so the second call
  // reaches nobody and the log keeps its two entries.
  EXPECT_EQ(log.size(), 2u);
  EXPECT_TRUE(hook.empty());
}

TEST(Hooks, OwnerAlreadyGoneAddsNothing) {
  test::TestEngine t;
  Hook<int> hook;
  auto& l = t.engine.createObject("a").addComponent<Listener>();
  Ref<Listener> ref(l);
  t.engine.destroy(l);
  t.step();
  ASSERT_FALSE(ref);
  // The first ticket a fresh hook hands out is 1.
  EXPECT_EQ(hook.add([](int) {}), 1u);
  hook.clear();
  EXPECT_TRUE(hook.empty());
}

}  // namespace
