// The level countdowns: start times, the label, time-up switches and counting on below zero.
#include <string>
#include <vector>

#include "flow/flow_fixture.h"
#include "flow/level_timers.h"
#include "platform/core/time.h"
#include "platform/ui/widgets.h"

namespace flowtest {
namespace {

// One row per countdown: the name it is registered under, its start time in seconds, and the
// object fields it switches off at time up, in the order they are registered.
struct CountdownCase {
  const char* component;
  float startTime;
  std::vector<std::string> switchedOff;
};

// Opens an empty scene first, so that the objects each case creates have an active scene to live
// in.
class Countdowns : public FlowTest, public ::testing::WithParamInterface<CountdownCase> {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Level");
    start("Level");
  }
};

// Builds a countdown the way a level file does: every listed reference set by name.
struct Level {
  // Starts switched off; time up switches it on, the opposite of the listed objects.
  platform::Object* ball = nullptr;
  // One object per name in switchedOff, in the same order and named after its field, so a failed
  // check tells which reference was missed.
  std::vector<platform::Object*> listed;
  platform::Text* label = nullptr;
  CountdownTimer* timer = nullptr;
};

// Creates the component through the registry's factory, so one function serves every row of the
// table without naming the concrete classes.
Level buildLevel(FlowTest& t, platform::Engine& engine, const CountdownCase& c) {
  Level l;
  platform::Object& ui = engine.createObject("label");
  l.label = &ui.addComponent<platform::Text>();
  l.ball = &engine.createObject("Ball");
  l.ball->setActive(false);
  platform::Object& holder = engine.createObject("timer");
  const platform::TypeInfo* info = platform::Registry::instance().find(c.component);
  // ASSERT_NE only works in functions returning void, so this one cannot stop here. The calling
  // test asserts the same lookup first, which is what keeps the factory call below from using a
  // null pointer.
  EXPECT_NE(info, nullptr);
  // The cast is unchecked: every component named in the table has to derive from CountdownTimer.
  l.timer = static_cast<CountdownTimer*>(&holder.addComponent(info->factory()));
  l.timer->text = l.label;
  l.timer->Ball = l.ball;
  for (const std::string& name : c.switchedOff) {
    // Only the member's own names are fields of it.
    EXPECT_NE(info->field(name), nullptr) << c.component << " lacks " << name;
    platform::Object& o = engine.createObject(name);
    l.listed.push_back(&o);
    // slot() turns a field name into a pointer to member, through which the reference is set. A
    // name without a slot leaves its object unreferenced, so nothing switches it off and the last
    // check of the test fails for it.
    if (auto slot = CountdownTimer::slot(name.c_str())) (l.timer->*slot) = &o;
  }
  (void)t;
  return l;
}

TEST_P(Countdowns, StartTimeAndTimeUpSwitches) {
  const CountdownCase& c = GetParam();
  const platform::TypeInfo* info = platform::Registry::instance().find(c.component);
  ASSERT_NE(info, nullptr);
  // Exactly text, Ball and the listed objects are authored fields, in this order.
  std::vector<std::string> fields;
  for (auto& f : info->fields) fields.push_back(f.name);
  std::vector<std::string> expected{"text", "Ball"};
  expected.insert(expected.end(), c.switchedOff.begin(), c.switchedOff.end());
  // Comparing whole vectors catches a missing field, an extra one and a changed order alike.
  EXPECT_EQ(fields, expected);

  Level l = buildLevel(*this, *engine, c);
  EXPECT_EQ(l.timer->remaining(), c.startTime);
  // A quarter second is exact in binary, so the remaining time picks up no rounding error over
  // hundreds of frames.
  t->dt = 0.25;
  // Stops with half a second left, when nothing may have switched yet.
  seconds(c.startTime - 0.5);
  EXPECT_FALSE(l.ball->activeSelf());
  for (auto* o : l.listed) EXPECT_TRUE(o->activeSelf()) << o->name();
  // Three more frames go from 0.5 to -0.25. Two would end at exactly 0, which does not count as
  // time up.
  seconds(0.75);
  EXPECT_TRUE(l.ball->activeSelf());
  for (auto* o : l.listed) EXPECT_FALSE(o->activeSelf()) << o->name();
}

// The lists differ from row to row, and their order matters because it is compared with the
// registered fields. text and Ball are left out since the test puts them in front itself. The last
// argument names each test after its component, so a component can appear in one row only.
INSTANTIATE_TEST_SUITE_P(
    Members, Countdowns,
    ::testing::Values(
        CountdownCase{"CountDown", 100, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "RT", "CamB", "CamM", "CB", "PS"}},
        CountdownCase{
            "CountDown1", 99, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2"}},
        CountdownCase{"CountDown10",
                      99,
                      {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "RD", "RD2"}},
        CountdownCase{"CountDown11", 320, {"BallS", "RI", "BR", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM"}},
        CountdownCase{"CountDown13",
                      159,
                      {"BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "PS2", "E1", "E2", "E3",
                       "E4", "E5", "E6"}},
        CountdownCase{
            "CountDown14",
            152,
            {"BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3", "E4", "E5", "E6"}},
        CountdownCase{"CountDown15", 120, {"BallS", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM",
                                           "CB",    "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8",   "E9"}},
        CountdownCase{
            "CountDown19",
            100,
            {"BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3", "E4", "E5", "E6"}},
        CountdownCase{"CountDown2E", 180, {"BallS", "RI", "BR", "HD", "LF", "RH", "CM", "RT", "CamB", "CamM", "CB", "PS"}},
        CountdownCase{
            "CountDown4", 131, {"BallS", "RI", "BR", "HD", "LF", "RH", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3"}},
        CountdownCase{
            "CountDown4H",
            299,
            {"BallS", "RI", "BR", "HD", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3", "E4", "E5", "E6"}},
        CountdownCase{"CountDown4T", 167, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS"}},
        CountdownCase{
            "CountDown9",
            109,
            {"BallS", "RI", "BR", "HD", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "CB2", "CB3", "E1", "E2", "E3"}}),
    [](const auto& info) { return std::string(info.param.component); });

// Uses CountDown1, which starts at 99, and sets only BallS of its switched objects, enough to
// watch the switching.
class CountdownLabel : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Level");
    start("Level");
    label = &object("label").addComponent<platform::Text>();
    ball = &object("Ball");
    ball->setActive(false);
    listed = &object("BallS");
    timer = &object("timer").addComponent<CountDown1>();
    timer->text = label;
    timer->Ball = ball;
    timer->BallS = listed;
  }
  platform::Text* label = nullptr;
  platform::Object* ball = nullptr;
  platform::Object* listed = nullptr;
  CountDown1* timer = nullptr;
};

// The label rounds to the nearest second, so the small part of a second the first frame takes off
// does not show. Cutting off the fraction would give 98.
TEST_F(CountdownLabel, ShowsNinetyNineOnTheFirstFrame) {
  frames(1);
  EXPECT_EQ(label->text, "Time Left:99");
}

TEST_F(CountdownLabel, TimesOutOnTheFirstFrameAfterNinetyNineSeconds) {
  t->dt = 0.125;  // exact in binary: 792 frames are exactly 99 s
  frames(792);
  EXPECT_FALSE(ball->activeSelf());  // exactly 0 left is not yet below zero
  // Frame 793 leaves -0.125, the first value below zero.
  frames(1);
  EXPECT_TRUE(ball->activeSelf());
  EXPECT_FALSE(listed->activeSelf());
}

TEST_F(CountdownLabel, KeepsCountingBelowZeroAndKeepsTheSwitches) {
  t->dt = 0.125;
  frames(793);
  // From -0.125 three seconds more lead to -3.125, which the label rounds to -3.
  seconds(3);
  EXPECT_EQ(label->text, "Time Left:-3");
  listed->setActive(true);  // another component switches it back on
  // One frame is enough to switch it off again, so the switches are applied on every frame below
  // zero and not just once at the crossing.
  frames(1);
  EXPECT_FALSE(listed->activeSelf());
  EXPECT_TRUE(ball->activeSelf());
}

TEST_F(CountdownLabel, HalfSecondsRoundToTheEvenNeighbour) {
  t->dt = 0.25;
  frames(342);  // 99 - 85.5 = 13.5
  // 13.5 lies between 13 and 14, and 14 is the even one.
  EXPECT_EQ(label->text, "Time Left:14");
  frames(4);  // 12.5
  // 12.5 goes down to 12, where rounding halves up would show 13. 11.5 below goes up to 12, so the
  // label reads 12 at both ends of that second.
  EXPECT_EQ(label->text, "Time Left:12");
  frames(4);  // 11.5
  EXPECT_EQ(label->text, "Time Left:12");
}

TEST_F(CountdownLabel, StandsStillWhilePaused) {
  frames(10);
  // Some frames have already run, so the value compared later is a countdown under way and not
  // just the start time.
  float left = timer->remaining();
  platform::Time::setTimeScale(0);
  frames(100);
  // Exact equality is right here: a time scale of 0 takes nothing off, so not even the last bit
  // may change.
  EXPECT_EQ(timer->remaining(), left);
}

TEST_F(CountdownLabel, UnsetReferencesAreSkippedAndTheRestStillSwitch) {
  timer->Ball = nullptr;
  t->dt = 0.25;
  // 100 seconds take the 99 below zero. The missing Ball must not stop the loop or the call before
  // BallS is reached.
  seconds(100);
  EXPECT_FALSE(listed->activeSelf());
}

}  // namespace
}  // namespace flowtest
