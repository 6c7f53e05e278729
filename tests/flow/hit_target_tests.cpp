// Finish triggers, hit counters, damage bars and the turning target.
#include <cmath>

#include "flow/contact.h"
#include "flow/flow_fixture.h"
#include "flow/hit_targets.h"
#include "platform/anim/animator.h"
#include "platform/core/time.h"
#include "platform/math/vector_ops.h"
#include "platform/ui/widgets.h"

namespace flowtest {
namespace {

// Sends tagged trigger contacts to flow components and checks what follows: scene loads, counters,
// bar values, objects switched off. SetUp registers the scenes that the tests may ask for and
// starts in "Level"; a test then wires a component's fields, runs one frame so that it can start,
// and calls enter() for each contact. Results are read straight after a contact, mostly as the
// list of requested loads, so no further frame is needed to see them. The last test leaves
// contacts aside and times a turning object.
class HitTargets : public FlowTest {
 public:
  void SetUp() override {
    FlowTest::SetUp();
    for (const char* name : {"Level", "Game Over", "Game Over B", "Game Over B1", "Game Over BTT", "Win", "WinTT", "17"})
      addScene(name);
    start("Level");
  }
  // Direct loads requested after the start.
  std::vector<std::string> loads() const {
    // The first request is the one start("Level") made. Erasing it needs a non-empty list, so call
    // this only after SetUp has run.
    auto all = requestedLoads("direct");
    all.erase(all.begin());
    return all;
  }
  platform::Slider& bar(float value, float max = 100) {
    auto& s = object("bar").addComponent<platform::Slider>();
    // The maximum is set before the value, so the value is set against the intended range.
    s.maxValue = max;
    s.setValue(value);
    return s;
  }
  platform::Text& label(const std::string& name) { return object(name).addComponent<platform::Text>(); }
};

// One row of the table below: the component's registered name, the one tag it reacts to, and the
// scene it then asks for.
struct FinishCase {
  const char* component;
  const char* tag;
  const char* scene;
};

// Adds the table parameter to the existing fixture, so the parameterised test gets the same scenes
// and helpers as the plain ones.
class FinishTriggers : public HitTargets, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTriggers, OnlyTheirTagLoadsTheirScene) {
  const FinishCase& c = GetParam();
  platform::Component& trigger = addByName(object("finish"), c.component);
  frames(1);
  // The wrong tags go first, so a load caused by one of them is caught before the right tag is
  // sent. Lower-case "player" shows that case matters. The std::string makes the comparison one of
  // text, not of pointers.
  for (const char* other : {"Player", "Hit", "End", "Untagged", "player"})
    if (std::string(other) != c.tag) enter(trigger, other);
  EXPECT_TRUE(loads().empty());
  enter(trigger, c.tag);
  EXPECT_EQ(loads(), std::vector<std::string>{c.scene});
}

// The lambda names each test after its component. GoogleTest needs these names to be unique and
// made of letters, digits and underscores, so a new row needs a component not listed yet.
INSTANTIATE_TEST_SUITE_P(Members, FinishTriggers,
                         ::testing::Values(FinishCase{"LL", "End", "Game Over"}, FinishCase{"LLB", "End", "Game Over B"},
                                           FinishCase{"LLBTT", "End", "Game Over BTT"},
                                           FinishCase{"LLBTT23Path", "Hit", "Game Over BTT"},
                                           FinishCase{"LLBTT23PathTVV", "Hit", "Game Over B"},
                                           FinishCase{"LLBWin1", "Player", "Win"}, FinishCase{"LLBWin2", "Player", "WinTT"},
                                           FinishCase{"LLBWin2GE22", "Hit", "Win"}, FinishCase{"LLBWin2T22", "End", "WinTT"},
                                           FinishCase{"LLBWin2T22TV", "End", "Win"}, FinishCase{"BTT1", "Player", "17"},
                                           FinishCase{"BTT2", "Hit", "17"}),
                         [](const auto& info) { return std::string(info.param.component); });

TEST_F(HitTargets, BTTKeepsItsPanelsWhileActivated) {
  platform::Object &too = object("TOO"), &text = object("textO"), &sound = object("Sound");
  // Sound starts inactive, so finding it active after a frame proves that the component switched
  // it on.
  sound.setActive(false);
  auto& trigger = object("finish").addComponent<BTT1>();
  trigger.TOO = &too;
  trigger.textO = &text;
  trigger.Sound = &sound;
  frames(1);
  EXPECT_TRUE(sound.activeSelf());
  EXPECT_FALSE(text.activeSelf());
  EXPECT_TRUE(too.activeSelf());
  // The flag is set by hand, without a contact, and the next frame must act on it.
  trigger.activateTrigger = true;
  frames(1);
  EXPECT_FALSE(too.activeSelf());
}

TEST_F(HitTargets, DetectHit3WinsAtTheThirtyFifthEndContact) {
  auto& count = label("count");
  auto& win = label("win");
  // Old text is put in first to show that starting up clears the label.
  win.text = "leftover";
  auto& counter = object("target").addComponent<detectHit3>();
  counter.countText = &count;
  counter.winText = &win;
  frames(1);
  EXPECT_EQ(count.text, "Count; 0");
  EXPECT_EQ(win.text, "");
  // Neither of these tags may count, or the 34 contacts below would show as more than 34.
  enter(counter, "Hit");
  enter(counter, "Player");
  for (int i = 0; i < 34; ++i) enter(counter, "End");
  EXPECT_EQ(count.text, "Count; 34");
  EXPECT_EQ(win.text, "");
  EXPECT_TRUE(loads().empty());
  enter(counter, "End");
  EXPECT_EQ(count.text, "Count; 35");
  EXPECT_EQ(win.text, "Done!");
  EXPECT_EQ(loads(), std::vector<std::string>{"WinTT"});
}

TEST_F(HitTargets, DetectHit2WithABarOfTwentyLoadsOnTheThirdOpponentContact) {
  auto& health = bar(20);
  auto& hurt = object("car").addComponent<detectHit2>();
  hurt.healthbar = &health;
  hurt.opponent = "Enemy";
  frames(1);
  enter(hurt, "Player");
  EXPECT_EQ(health.value(), 20);
  enter(hurt, "Enemy");
  // Each contact with the opponent takes 7: 20, 13, 6, and the third takes the bar to its end.
  EXPECT_EQ(health.value(), 13);
  enter(hurt, "Enemy");
  EXPECT_EQ(health.value(), 6);
  EXPECT_TRUE(loads().empty());
  enter(hurt, "Enemy");
  // 6 - 7 is below zero; the check accepts a bar that stops at 0 as well as one that goes
  // negative.
  EXPECT_LE(health.value(), 0);
  EXPECT_EQ(loads(), std::vector<std::string>{"Game Over BTT"});
}

TEST_F(HitTargets, DetectHitSetsIsDeadOnEveryFatalContact) {
  auto& health = bar(100);
  platform::Object& body = object("body");
  auto& animator = body.addComponent<platform::Animator>();
  // The parameter is declared by hand, as the test gives the animator no other source for it. The
  // animator sits on the component's own object, and no field points to it.
  animator.parameters.values["isDead"] = platform::AnimatorParameter{platform::AnimatorParameterType::Bool, 0};
  auto& hurt = body.addComponent<detectHit>();
  hurt.healthbar = &health;
  hurt.opponent = "Enemy";
  frames(1);
  enter(hurt, "Enemy");
  EXPECT_TRUE(animator.getBool("isDead"));
  // Resetting the flag shows that the next contact sets it again, so the component does not act
  // just once.
  animator.setBool("isDead", false);
  enter(hurt, "Enemy");
  EXPECT_TRUE(animator.getBool("isDead"));
  EXPECT_TRUE(loads().empty());
}

TEST_F(HitTargets, DetectHit3PSwitchesItsObjectsOffOnceTheBarIsEmpty) {
  auto& health = bar(100);
  auto& drained = object("target").addComponent<detectHit3P>();
  drained.healthbar = &health;
  std::vector<platform::Object*> dd;
  // Walks the five fields by address, so that each gets its own object and dd keeps them in the
  // same order.
  for (auto* slot : {&drained.DD1, &drained.DD2, &drained.DD3, &drained.DD4, &drained.DD5}) {
    dd.push_back(&object("dd"));
    *slot = dd.back();
  }
  frames(1);
  // Three hits must leave something in a bar of 100 and the fourth must empty it, so a hit takes
  // at least 25 but less than 34.
  for (int i = 0; i < 3; ++i) enter(drained, "Hit");
  EXPECT_TRUE(dd[0]->activeSelf());
  enter(drained, "Hit");
  for (auto* o : dd) EXPECT_FALSE(o->activeSelf());
  // Once the bar is empty, a contact with another tag also switches the objects off, even one that
  // was turned back on.
  dd[2]->setActive(true);
  enter(drained, "Player");
  EXPECT_FALSE(dd[2]->activeSelf());
}

TEST_F(HitTargets, DetectHit3P2CountsEveryContactFromTheOneThatEmptiesTheBar) {
  auto& health = bar(100);
  auto& count = label("count");
  auto& win = label("win");
  auto& drained = object("target").addComponent<detectHit3P2>();
  drained.healthbar = &health;
  drained.countText = &count;
  drained.winText = &win;
  frames(1);
  EXPECT_EQ(count.text, "Count; 0");
  enter(drained, "Player");  // a full bar: no count
  for (int i = 0; i < 3; ++i) enter(drained, "Hit");
  EXPECT_EQ(drained.hits(), 0);
  enter(drained, "Hit");  // empties the bar and counts
  EXPECT_EQ(drained.hits(), 1);
  // With the bar empty the tag no longer matters: 1 + 33 contacts of mixed tags make 34, one short
  // of the win.
  for (int i = 0; i < 33; ++i) enter(drained, i % 2 ? "Player" : "Untagged");
  EXPECT_EQ(count.text, "Count; 34");
  EXPECT_TRUE(loads().empty());
  enter(drained, "Hit");
  EXPECT_EQ(win.text, "Done!");
  // The winning contact asks for "WinTT" twice; the engine loads it once.
  EXPECT_EQ(loads(), (std::vector<std::string>{"WinTT", "WinTT"}));
  // The requested load takes effect during the next frame, which leaves two loaded scenes in the
  // record: "Level" and "WinTT".
  frames(1);
  EXPECT_EQ(loadedScenes().size(), 2u);
}

TEST_F(HitTargets, DetectHit3TVVEndsTheAttemptOnTheFirstOpponentContact) {
  auto& health = bar(20);
  auto& count = label("count");
  platform::Object& dd = object("dd");
  auto& once = object("target").addComponent<detectHit3TVV>();
  once.healthbar = &health;
  once.countText = &count;
  once.DD = &dd;
  once.opponent = "Enemy";
  frames(1);
  EXPECT_EQ(count.text, "Count; 0");
  // The opponent is set to "Enemy", so a "Hit" contact must not end the attempt.
  enter(once, "Hit");
  EXPECT_TRUE(loads().empty());
  enter(once, "Enemy");
  EXPECT_FALSE(dd.activeSelf());
  EXPECT_EQ(count.text, "Count; 1");
  EXPECT_EQ(loads(), std::vector<std::string>{"Game Over B1"});
}

TEST_F(HitTargets, BtargetTurnsThroughPiRadiansInAboutPiSeconds) {
  platform::Object& goal = object("goal");
  // Straight behind is the longest turn there is, 180 degrees.
  goal.transform().setPosition({0, 0, -10});  // straight behind
  platform::Object& turret = object("turret");
  auto& aim = turret.addComponent<Btarget>();
  aim.target = platform::Ref<platform::Transform>(goal.transform());
  auto facingError = [&] { return platform::angleBetween(turret.transform().forward(), {0, 0, -1}); };
  frames(1);
  platform::Time::setTimeScale(0);
  float before = facingError();
  frames(30);
  // Exact equality is meant: with the time scale at 0 the rotation must not change at all, so the
  // turn has to follow scaled time.
  EXPECT_EQ(facingError(), before);  // paused: no turn
  platform::Time::setTimeScale(1);
  seconds(3.0);
  // At one radian a second, 3 seconds cover about 172 degrees, which leaves roughly 8, less the
  // small turn of the first frame. Another 0.2 seconds would cover over 11, enough to finish.
  EXPECT_GT(facingError(), 5.0f);
  seconds(0.2);
  EXPECT_LT(facingError(), 0.5f);
}

}  // namespace
}  // namespace flowtest
