// Game time, time scale and the fixed step.
#include <gtest/gtest.h>

#include <cmath>

#include "support/test_engine.h"

using namespace platform;

namespace {

// Counts steps and remembers what time read during them, plus a delayed call and two waits.
class Clockwatcher : public Component {
 public:
  int fixedSteps = 0;
  float frameDelta = -1, fixedDelta = -1, unscaledDelta = -1;
  bool called = false, scaledWaitDone = false, realWaitDone = false;

  void onStart() override {
    invoke(&Clockwatcher::call, 0.5f);
    startRoutine(scaledWait());
    startRoutine(realWait());
  }
  void onFixedStep() override {
    ++fixedSteps;
    fixedDelta = Time::deltaTime();
  }
  void onFrame() override {
    frameDelta = Time::deltaTime();
    unscaledDelta = Time::unscaledDeltaTime();
  }
  void call() { called = true; }
  Routine scaledWait() {
    co_await waitSeconds(0.5);
    scaledWaitDone = true;
  }
  Routine realWait() {
    co_await waitRealSeconds(0.5);
    realWaitDone = true;
  }
};

TEST(TimeScale, ZeroStopsGameTimeButNotRealTime) {
  test::TestEngine t(0.01);
  auto& w = t.engine.createObject("w").addComponent<Clockwatcher>();
  t.step(30);  // 0.3 s of game time: nothing due yet
  EXPECT_FALSE(w.called);
  EXPECT_FALSE(w.scaledWaitDone);
  EXPECT_NEAR(w.fixedDelta, 0.02f, 1e-6);
  const double gameTime = Time::time();
  const double realTime = Time::realtimeSinceStartup();
  const int steps = w.fixedSteps;

  Time::setTimeScale(0);
  t.step(100);  // a second with the game paused
  EXPECT_EQ(w.fixedSteps, steps);
  EXPECT_EQ(w.frameDelta, 0.0f);
  EXPECT_FLOAT_EQ(w.unscaledDelta, 0.01f);
  EXPECT_DOUBLE_EQ(Time::time(), gameTime);
  EXPECT_NEAR(Time::realtimeSinceStartup(), realTime + 1.0, 1e-9);
  EXPECT_FALSE(w.called);
  EXPECT_FALSE(w.scaledWaitDone);
  EXPECT_TRUE(w.realWaitDone);  // real time moved on

  // Back to normal speed: the remaining 0.21 s of the waits (they began at 0.01 s), not a fresh 0.5 s.
  Time::setTimeScale(1);
  t.step(19);
  EXPECT_FALSE(w.called);
  EXPECT_FALSE(w.scaledWaitDone);
  t.step(3);
  EXPECT_TRUE(w.called);
  EXPECT_TRUE(w.scaledWaitDone);
  EXPECT_GT(w.fixedSteps, steps);
}

TEST(TimeScale, ScalesFrameTimeAndFixedStepCount) {
  struct Case {
    float scale;
    int expectedSteps;  // over one second of frames
  };
  for (Case c : {Case{1, 50}, Case{0.5f, 25}, Case{2, 100}}) {
    test::TestEngine t(0.01);
    auto& w = t.engine.createObject("w").addComponent<Clockwatcher>();
    Time::setTimeScale(c.scale);
    t.step(100);
    EXPECT_NEAR(w.fixedSteps, c.expectedSteps, 1) << "scale " << c.scale;
    EXPECT_FLOAT_EQ(w.frameDelta, 0.01f * c.scale);
    EXPECT_NEAR(Time::time(), c.scale * 1.0, 1e-4);
    EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-9);
  }
}

TEST(TimeScale, RejectsNonsense) {
  test::TestEngine t;
  Time::setTimeScale(0.5f);
  for (float bad : {-1.0f, NAN, INFINITY, 1000.0f}) Time::setTimeScale(bad);
  EXPECT_EQ(Time::timeScale(), 0.5f);
}

TEST(FrameTime, LongFramesAreCappedAndBadLengthsIgnored) {
  test::TestEngine t;
  auto& w = t.engine.createObject("w").addComponent<Clockwatcher>();
  t.engine.runFrame(5.0);  // a hitch: game time moves at most a third of a second
  EXPECT_NEAR(Time::time(), 1.0 / 3.0, 1e-6);
  EXPECT_EQ(w.fixedSteps, 16);
  for (double bad : {-1.0, double(NAN), double(INFINITY)}) t.engine.runFrame(bad);
  EXPECT_NEAR(Time::time(), 1.0 / 3.0, 1e-6);
  EXPECT_EQ(Time::frameCount(), 4);
}

TEST(FrameTime, SceneTimeRestartsWithALoadButGameTimeGoesOn) {
  test::TestEngine t(0.1);
  t.step(5);
  t.engine.beginSceneTime();
  t.step(2);
  EXPECT_NEAR(Time::time(), 0.7, 1e-6);
  EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.2, 1e-6);
}

TEST(FrameTime, ReadsZeroWithoutAnEngine) {
  ASSERT_EQ(Engine::currentOrNull(), nullptr);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_EQ(Time::time(), 0.0);
  EXPECT_EQ(Time::realtimeSinceStartup(), 0.0);
}

}  // namespace
