// Routines, delayed and repeating calls.
#include <gtest/gtest.h>

#include <functional>

#include "support/call_recorder.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

// Runs one routine made from a wait, and remembers in which frame (and phase) it resumed.
class Waiter : public Component {
 public:
  std::function<RoutineWait()> makeWait;
  long startedFrame = -1, resumedFrame = -1;
  bool resumedAfterLateFrame = false;
  bool lateFrameRan = false;

  void onFrame() override {
    lateFrameRan = false;
    if (startedFrame >= 0) return;
    startedFrame = Time::frameCount();
    startRoutine(run());
  }
  void onLateFrame() override { lateFrameRan = true; }
  Routine run() {
    co_await makeWait();
    resumedFrame = Time::frameCount();
    resumedAfterLateFrame = lateFrameRan;
  }
};

struct WaitCase {
  const char* name;
  std::function<RoutineWait()> wait;
  long framesLater;  // resumes in this frame, having started in frame 0
  bool afterLateFrame;
};

TEST(Routines, EveryWaitKindResumesWhenItShould) {
  // Frames of 0.1 s at time scale 0.5: game time moves 0.05 s a frame, real time 0.1 s.
  bool flag = false;
  const WaitCase cases[] = {
      {"next frame", [] { return nextFrame(); }, 1, false},
      {"three frames", [] { return waitFrames(3); }, 3, false},
      {"zero frames is one", [] { return waitFrames(0); }, 1, false},
      {"scaled seconds", [] { return waitSeconds(0.32); }, 7, false},
      {"real seconds", [] { return waitRealSeconds(0.32); }, 4, false},
      {"end of frame", [] { return endOfFrame(); }, 0, true},
      {"condition", [&flag] { return waitUntil([&flag] { return flag; }); }, 4, false},
  };
  for (const WaitCase& c : cases) {
    test::TestEngine t(0.1);
    Time::setTimeScale(0.5f);
    flag = false;
    auto& w = t.engine.createObject("w").addComponent<Waiter>();
    w.makeWait = c.wait;
    for (int frame = 0; frame < 12 && w.resumedFrame < 0; ++frame) {
      if (frame == 4) flag = true;  // seen by frame 4's routine pass
      t.step();
    }
    ASSERT_GE(w.resumedFrame, 0) << c.name;
    EXPECT_EQ(w.startedFrame, 0) << c.name;
    EXPECT_EQ(w.resumedFrame, c.framesLater) << c.name;
    EXPECT_EQ(w.resumedAfterLateFrame, c.afterLateFrame) << c.name;
  }
}

// A routine that counts its rounds; it keeps going until stopped.
class Ticker : public Component {
 public:
  int ticks = 0;
  int innerTicks = 0;
  bool nested = false;
  int* alsoCount = nullptr;  // counts outside the component, readable after it is gone
  void onStart() override { startRoutine(tick()); }
  Routine tick() {
    while (true) {
      ++ticks;
      if (alsoCount) ++*alsoCount;
      if (nested && ticks == 2) startRoutine(inner());
      co_await nextFrame();
    }
  }
  Routine inner() {
    for (int i = 0; i < 3; ++i) {
      ++innerTicks;  // the first round runs at once, inside the outer routine
      co_await nextFrame();
    }
  }
};

TEST(Routines, StopWhenTheObjectIsDeactivatedNotWhenDisabled) {
  test::TestEngine t;
  auto& k = t.engine.createObject("k").addComponent<Ticker>();
  t.step(3);
  EXPECT_EQ(k.ticks, 3);
  k.setEnabled(false);
  t.step(2);
  EXPECT_EQ(k.ticks, 5);  // a disabled component's routines keep running
  k.gameObject().setActive(false);
  k.gameObject().setActive(true);
  t.step(3);
  EXPECT_EQ(k.ticks, 5);  // deactivation stopped it, even though the component was disabled
  k.setEnabled(true);
  t.step(2);
  EXPECT_EQ(k.ticks, 5);  // and re-enabling does not restart it (onStart ran long ago)
}

TEST(Routines, StopWhenAParentIsDeactivated) {
  test::TestEngine t;
  Object& parent = t.engine.createObject("parent");
  auto& k = t.engine.createObject("k").addComponent<Ticker>();
  k.transform().setParent(&parent.transform());
  t.step(2);
  parent.setActive(false);
  t.step(2);
  EXPECT_EQ(k.ticks, 2);
}

TEST(Routines, DieWithTheirComponent) {
  test::TestEngine t;
  int ticks = 0;
  auto& k = t.engine.createObject("k").addComponent<Ticker>();
  k.alsoCount = &ticks;
  Ref<Ticker> ref(k);
  t.step(2);
  t.engine.destroy(k);
  t.step();  // still runs this frame: destruction takes effect at its end
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(ref);
  t.step(3);
  EXPECT_EQ(ticks, 3);
}

TEST(Routines, StopAllRoutinesStopsOnlyThisComponent) {
  test::TestEngine t;
  auto& a = t.engine.createObject("a").addComponent<Ticker>();
  auto& b = t.engine.createObject("b").addComponent<Ticker>();
  t.step(2);
  a.stopAllRoutines();
  t.step(2);
  EXPECT_EQ(a.ticks, 2);
  EXPECT_EQ(b.ticks, 4);
}

TEST(Routines, StartedInsideARoutineRunAtOnceAndThenEveryFrame) {
  test::TestEngine t;
  auto& k = t.engine.createObject("k").addComponent<Ticker>();
  k.nested = true;
  t.step(2);
  EXPECT_EQ(k.innerTicks, 1);
  t.step(5);
  EXPECT_EQ(k.innerTicks, 3);
  EXPECT_EQ(k.ticks, 7);
}

namespace {
Routine countTo(int n, int& counter) {
  for (int i = 0; i < n; ++i) {
    ++counter;
    co_await nextFrame();
  }
}
}  // namespace

TEST(Routines, AFinishedRoutinesFrameIsReusedForTheNext) {
  test::TestEngine t;
  int counter = 0;
  Routine first = countTo(2, counter);
  void* frame = first.handle().address();
  Routine other = countTo(2, counter);  // held: its frame is taken
  first.reset();
  Routine again = countTo(3, counter);
  EXPECT_EQ(again.handle().address(), frame) << "the pool hands the freed frame out again";
  EXPECT_NE(other.handle().address(), frame);
  again.handle().resume();
  EXPECT_EQ(counter, 1) << "a frame from the pool runs as a fresh one";
}

// Delayed and repeating calls.
class Caller : public Component {
 public:
  int once = 0, repeated = 0, other = 0;
  void hit() { ++once; }
  void repeat() { ++repeated; }
  void otherRepeat() { ++other; }
};

TEST(Invoke, RunsOnceAfterTheDelay) {
  test::TestEngine t(0.1);
  auto& c = t.engine.createObject("c").addComponent<Caller>();
  c.invoke(&Caller::hit, 0.45f);
  EXPECT_TRUE(c.isInvoking(&Caller::hit));
  t.step(4);
  EXPECT_EQ(c.once, 0);
  t.step();
  EXPECT_EQ(c.once, 1);
  t.step(10);
  EXPECT_EQ(c.once, 1);
  EXPECT_FALSE(c.isInvoking(&Caller::hit));
}

TEST(Invoke, RepeatingCountDoesNotDependOnTheFrameRate) {
  for (double dt : {1.0 / 60.0, 0.25}) {
    test::TestEngine t(dt);
    auto& c = t.engine.createObject("c").addComponent<Caller>();
    c.invokeRepeating(&Caller::repeat, 0.0f, 0.1f);
    t.run(2.0);
    EXPECT_NEAR(c.repeated, 20, 1) << "dt " << dt;
  }
}

TEST(Invoke, CancelOneMethodOrAll) {
  test::TestEngine t(0.1);
  auto& c = t.engine.createObject("c").addComponent<Caller>();
  // Due at 0.05, 0.15, ...: half a frame off the frame times, so no rounding decides.
  c.invokeRepeating(&Caller::repeat, 0.05f, 0.1f);
  c.invokeRepeating(&Caller::otherRepeat, 0.05f, 0.1f);
  t.step(3);
  c.cancelInvoke(&Caller::repeat);
  EXPECT_FALSE(c.isInvoking(&Caller::repeat));
  EXPECT_TRUE(c.isInvoking(&Caller::otherRepeat));
  t.step(3);
  EXPECT_EQ(c.repeated, 3);
  EXPECT_EQ(c.other, 6);
  c.cancelInvoke();
  t.step(3);
  EXPECT_EQ(c.other, 6);
}

TEST(Invoke, NeverRunsForADestroyedComponent) {
  test::TestEngine t(0.1);
  auto& c = t.engine.createObject("c").addComponent<Caller>();
  c.invoke(&Caller::hit, 0.3f);
  c.invokeRepeating(&Caller::repeat, 0.05f, 0.1f);
  t.step(2);
  EXPECT_EQ(c.repeated, 2);
  t.engine.destroy(c.gameObject());
  t.step(10);  // freed at the end of the first of these; a call would be a use after free
  SUCCEED();
}

TEST(Invoke, BadDelaysScheduleNothing) {
  test::TestEngine t(0.1);
  auto& c = t.engine.createObject("c").addComponent<Caller>();
  c.invoke(&Caller::hit, NAN);
  c.invoke(&Caller::hit, INFINITY);
  EXPECT_FALSE(c.isInvoking(&Caller::hit));
  c.invoke(&Caller::hit, -3.0f);  // a past time means now
  t.step();
  EXPECT_EQ(c.once, 1);
}

}  // namespace
