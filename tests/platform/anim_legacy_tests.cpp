// Legacy animations: the default clip plays at start, one clip plays at a time, each clip's
// playing time can be read and rewound, and clips that do not loop end.
#include <gtest/gtest.h>

#include "platform/anim/animation_system.h"
#include "platform/anim/legacy_animation.h"
#include "platform/core/log.h"
#include "support/test_engine.h"

using namespace platform;

namespace {
// Makes clips whose two keys move x evenly from 0 to toX, so that the door's position tells the
// playing time: at 0.5 s "Button" has x at 5. The tests advance the engine in 0.1 s frames and
// compare that position with the time in the clip's state. state() gives access to the live
// playing state, so a time or speed written there steers the frames that follow.
KeyframeClip slide(const std::string& name, float length, bool loop, float toX) {
  KeyframeClip c;
  c.name = name;
  c.length = length;
  c.loop = loop;
  TransformKey a, b;
  a.hasPosition = b.hasPosition = true;
  b.time = length;
  b.position = {toX, 0, 0};
  c.keys = {a, b};
  return c;
}

struct LegacyAnimationTest : ::testing::Test {
  test::TestEngine t{0.1};
  Object& door = t.engine.createObject("Door");
  Animation* anim = nullptr;
  void SetUp() override {
    t.engine.addSystem(std::make_unique<AnimationSystem>(t.engine));
    auto c = std::make_unique<Animation>();
    // The first clip in the list is the default one, and both are in place before the component
    // joins the object.
    c->clips = {slide("Button", 1, false, 10), slide("Spin", 2, true, -4)};
    anim = static_cast<Animation*>(&door.addComponent(std::move(c)));
  }
};
}  // namespace

TEST_F(LegacyAnimationTest, TheDefaultClipPlaysAtStart) {
  t.step(5);
  EXPECT_TRUE(anim->isPlaying("Button"));
  EXPECT_FALSE(anim->isPlaying("Spin"));
  EXPECT_NEAR(anim->state("Button").time, 0.5f, 1e-4f);
  EXPECT_NEAR(door.transform().localPosition().x, 5, 1e-3f);
}

TEST_F(LegacyAnimationTest, RewindingThePlayingTime) {
  t.step(5);
  // The next frame counts on from the new time, so x comes to 1 instead of 6.
  anim->state("Button").time = 0;
  t.step();
  EXPECT_NEAR(anim->state("Button").time, 0.1f, 1e-4f);
  EXPECT_NEAR(door.transform().localPosition().x, 1, 1e-3f);
}

TEST_F(LegacyAnimationTest, AClipThatDoesNotLoopEndsOnItsLastPose) {
  // 1.2 s runs past the 1 s clip. Its time goes back to 0, but the door stays at x 10 and does not
  // return to the first key.
  t.step(12);
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(anim->state("Button").time, 0);
  EXPECT_NEAR(door.transform().localPosition().x, 10, 1e-3f);
}

TEST_F(LegacyAnimationTest, PlayingAnotherClipStopsTheFirst) {
  t.step(3);
  ASSERT_TRUE(anim->play("Spin"));
  // The switch happens inside play(), with no frame in between, and it rewinds the clip it
  // replaces.
  EXPECT_FALSE(anim->isPlaying("Button"));
  EXPECT_EQ(anim->state("Button").time, 0);
  anim->state("Spin").speed = 2;
  t.step(15);  // 1.5 s at double speed: 3 s into a 2 s loop
  EXPECT_TRUE(anim->isPlaying("Spin"));
  EXPECT_NEAR(anim->state("Spin").time, 1.0f, 1e-3f);
  anim->stop();
  EXPECT_FALSE(anim->isPlaying());
}

TEST_F(LegacyAnimationTest, UnknownClipsAreReportedByName) {
  // The log is shared by the whole program, so it is emptied for the exact counts below.
  Log::clear();
  EXPECT_FALSE(anim->play("Open"));
  // The same text goes to two channels: play() warns and returns false, while state() logs an
  // error.
  EXPECT_EQ(Log::count(LogChannel::Warning, "Animation on 'Door' has no clip 'Open'"), 1u);
  anim->state("Open").time = 3;  // a scratch state: harmless
  EXPECT_EQ(Log::count(LogChannel::Error, "Animation on 'Door' has no clip 'Open'"), 1u);
  EXPECT_FALSE(anim->isPlaying("Open"));
}

TEST(LegacyAnimation, PlayOnStartCanBeTurnedOff) {
  test::TestEngine t{0.1};
  t.engine.addSystem(std::make_unique<AnimationSystem>(t.engine));
  auto c = std::make_unique<Animation>();
  // Set before the component is added, so that it already holds when the first frame could start
  // the clip.
  c->playOnStart = false;
  c->clips = {slide("Open", 1, false, 1)};
  auto& a = static_cast<Animation&>(t.engine.createObject("Gate").addComponent(std::move(c)));
  t.step(2);
  EXPECT_FALSE(a.isPlaying());
  // Without a name, play() takes the default clip, and with no clips at all it returns false.
  a.play();
  EXPECT_TRUE(a.isPlaying("Open"));
  auto& empty = t.engine.createObject("Empty").addComponent<Animation>();
  EXPECT_FALSE(empty.play());
  t.step();
}
