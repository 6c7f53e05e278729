// Delayed scene changes, menu keys and key toggles.
#include "flow/flow_fixture.h"
#include "flow/scene_switching.h"
#include "platform/audio/audio_source.h"
#include "platform/core/time.h"

using platform::KeyCode;

namespace flowtest {
namespace {

// Level is the scene each test starts in, and levelMenuB is the one that the tested components ask
// for.
class SceneSwitching : public FlowTest {
 public:
  static platform::AudioClip click() { return platform::AudioClip::fromSamples("click", std::vector<float>(441, 0.5f)); }
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Level");
    addScene("levelMenuB");
    start("Level");
  }
  // Nothing loads during `paused` seconds at time scale 0; the change comes soon after resuming.
  void expectHeldWhilePaused(double paused) {
    // Frames still run at time scale 0 while scaled time stands still, so a delay counted in real
    // time would load during the pause and fail the check.
    platform::Time::setTimeScale(0);
    seconds(paused);
    EXPECT_TRUE(loads().empty());
    platform::Time::setTimeScale(1);
    seconds(1);
    EXPECT_EQ(loads(), std::vector<std::string>{"levelMenuB"});
  }
  // A pad with a ButtonP that plays its click on the pad's own audio source.
  platform::AudioSource& clickingPad() {
    platform::Object& o = object("pad");
    auto& source = o.addComponent<platform::AudioSource>();
    auto& button = o.addComponent<ButtonP>();
    // Wired by hand here. Other tests leave both fields unset, and the delayed load works without
    // them.
    button.new1 = &source;
    button.new2 = click();
    return source;
  }
  // Direct loads requested after the start.
  std::vector<std::string> loads() const {
    auto all = requestedLoads("direct");
    // The first entry is the load of Level made by start() in SetUp. Erasing begin() needs a
    // non-empty list, so this helper may only be used after that start.
    all.erase(all.begin());
    return all;
  }
};

TEST_F(SceneSwitching, ButtonPClicksOnceAtOnceAndLoadsAFifthOfASecondLater) {
  platform::AudioSource& source = clickingPad();
  frames(1);
  // The key is set down and left down, instead of using press(), so that the frames below also
  // cover a held key.
  input->setKey(KeyCode::W, true);
  frames(1);
  EXPECT_EQ(source.oneShotCount(), 1);
  EXPECT_TRUE(loads().empty());
  frames(6);  // held: nothing repeats; 0.117 s so far
  EXPECT_EQ(source.oneShotCount(), 1);
  EXPECT_TRUE(loads().empty());
  frames(7);  // 0.233 s
  EXPECT_EQ(loads(), std::vector<std::string>{"levelMenuB"});
  // The load is only a request at first. The active scene changes a frame later.
  frames(1);
  EXPECT_EQ(activeScene(), "levelMenuB");
}

TEST_F(SceneSwitching, ButtonPWaitsWhilePaused) {
  platform::AudioSource& source = clickingPad();
  frames(1);
  platform::Time::setTimeScale(0);
  pressGamepad(5);
  // The click comes even at time scale 0, so only the load waits for scaled time, not the reaction
  // to the input.
  EXPECT_EQ(source.oneShotCount(), 1);
  expectHeldWhilePaused(5);
}

TEST_F(SceneSwitching, EachPressStartsItsOwnDelayedChange) {
  platform::Object& pad = object("pad");
  engine->dontDestroyOnLoad(pad);  // so the first change does not end the second
  pad.addComponent<ButtonP>();
  frames(1);
  press(KeyCode::UpArrow);
  frames(1);
  press(KeyCode::UpArrow);
  frames(12);
  EXPECT_EQ(loads(), (std::vector<std::string>{"levelMenuB", "levelMenuB"}));
}

TEST_F(SceneSwitching, ADestroyedComponentsPendingChangeNeverFires) {
  platform::Object& o = object("pad");
  o.addComponent<ButtonP>();
  frames(1);
  press(KeyCode::W);
  engine->destroy(o);
  seconds(1);
  EXPECT_TRUE(loads().empty());
}

TEST_F(SceneSwitching, CSOTOKReturnsToTheMenuAfter440SecondsOfScaledTime) {
  object("timer").addComponent<CSOTOK>();
  // Quarter-second frames keep this long wait short: 439.5 s takes 1758 frames instead of 26370 at
  // 1/60 s.
  t->dt = 0.25;
  seconds(439.5);
  EXPECT_TRUE(loads().empty());
  // Half a second is still to go. The 30 paused seconds must not use it up, and the one second
  // after resuming takes the total to 440.5 s.
  expectHeldWhilePaused(30);
}

TEST_F(SceneSwitching, APQQuitsOnGamepadButtonOneAndCSBTTVTVTVDoesNotLoad) {
  object("quit").addComponent<APQ>();
  // Both components are present for the same button press, so the checks show that only APQ reacts
  // to gamepad button 1.
  object("back").addComponent<CSBTTVTVTV>();
  frames(1);
  pressGamepad(1);
  frames(1);
  EXPECT_TRUE(platform::App::quitRequested());
  EXPECT_TRUE(loads().empty());
}

TEST_F(SceneSwitching, CSBTTVTVTVLoadsAtOnceOnCancel) {
  object("back").addComponent<CSBTTVTVTV>();
  frames(1);
  pressButton("Cancel");
  EXPECT_EQ(loads(), std::vector<std::string>{"levelMenuB"});
  EXPECT_FALSE(platform::App::quitRequested());
}

// One row of the table below. The text starts at !resetsAtStart and must end at showsText. In
// these four rows the two flags are equal, so the release always flips the text.
struct ToggleCase {
  const char* component;
  KeyCode key;
  bool resetsAtStart;
  bool showsText;
};

class KeyToggles : public SceneSwitching, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(KeyToggles, KeyboardActsOnReleaseGamepadOnPress) {
  const ToggleCase& c = GetParam();
  platform::Object& text = object("text");
  platform::Object& sound = object("sound");
  platform::Object& s2 = object("s2");
  text.setActive(!c.resetsAtStart);  // distinguishable from the start state
  platform::Object& o = object("toggle");
  auto& toggle = static_cast<KeyToggle&>(addByName(o, c.component));
  toggle.textO = &text;
  toggle.Sound = &sound;
  toggle.S2 = &s2;
  frames(1);
  EXPECT_EQ(text.activeSelf(), !c.resetsAtStart);
  input->setKey(c.key, true);
  frames(1);
  EXPECT_EQ(text.activeSelf(), !c.resetsAtStart);  // nothing on the press
  input->setKey(c.key, false);
  frames(1);
  EXPECT_EQ(text.activeSelf(), c.showsText);
  // Sound goes the opposite way to the text and S2 goes with it. For EBFPS the release turns the
  // text and S2 on and Sound off; for EBFPS2 it is the reverse.
  EXPECT_EQ(sound.activeSelf(), !c.showsText);
  EXPECT_EQ(s2.activeSelf(), c.showsText);
  // Puts the text back to the wrong state, because otherwise the last check would pass on what the
  // key release left behind.
  text.setActive(!c.showsText);
  pressGamepad(10);
  EXPECT_EQ(text.activeSelf(), c.showsText);
}

// Each case is named after its component. GoogleTest needs unique names made of letters, digits or
// underscores, so a new row must bring a component name not yet listed.
INSTANTIATE_TEST_SUITE_P(Members, KeyToggles,
                         ::testing::Values(ToggleCase{"EBFPS", KeyCode::F, true, true},
                                           ToggleCase{"EBFPSTVTV", KeyCode::P, true, true},
                                           ToggleCase{"EBFPS2", KeyCode::F, false, false},
                                           ToggleCase{"EBFPS2TVTV", KeyCode::P, false, false}),
                         [](const auto& info) { return std::string(info.param.component); });

}  // namespace
}  // namespace flowtest
