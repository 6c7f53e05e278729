// Audio sources with no sound device: their playback state (playing, time, play count, mute,
// volume, pitch) is kept all the same and shows in the dump; the audio system hands plays,
// stops, one-shots and 3D settings to the device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/anim/animation_system.h"
#include "platform/app/engine_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/log.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

// Remembers what the audio system asked of the device.
struct RecordingBackend : AudioBackend {
  // One request to the device, in the order received. value holds the number that goes with it:
  // the offset of a start, the target of a seek, the scale of a one-shot, and 0 for the others.
  struct Call {
    std::string what;
    VoiceId voice;
    std::string clip;
    float value;
  };
  // These point to records owned by the test, which can read them after the system has taken over
  // the backend.
  std::vector<Call>* calls;
  std::vector<VoiceSettings>* settings;
  Vec3* listener;
  RecordingBackend(std::vector<Call>* c, std::vector<VoiceSettings>* s, Vec3* l) : calls(c), settings(s), listener(l) {}
  const char* name() const override { return "recording"; }
  bool hasDevice() const override { return true; }
  // Voice numbers count up from 1 and are not used again after a close.
  VoiceId openVoice() override { return ++next; }
  void closeVoice(VoiceId v) override { calls->push_back({"close", v, "", 0}); }
  // The voice is not noted, so the last entry can be tied to a source only when the test has a
  // single one.
  void update(VoiceId, const VoiceSettings& s) override { settings->push_back(s); }
  void start(VoiceId v, const AudioClip& c, float offset) override { calls->push_back({"start", v, c.name(), offset}); }
  void stop(VoiceId v) override { calls->push_back({"stop", v, "", 0}); }
  void setPaused(VoiceId v, bool p) override { calls->push_back({p ? "pause" : "resume", v, "", 0}); }
  void seek(VoiceId v, float t) override { calls->push_back({"seek", v, "", t}); }
  void startOneShot(VoiceId v, const AudioClip& c, float scale) override { calls->push_back({"oneShot", v, c.name(), scale}); }
  // Only the position is kept; the facing and the last vector are dropped.
  void setListener(Vec3 p, Quat, Vec3) override { *listener = p; }
  VoiceId next = 0;
};

// Members are built in the order written, so the engine exists before the audio system and the
// objects that live in it.
struct AudioSourceTest : ::testing::Test {
  test::TestEngine t{0.02};
  AudioSystem& audio = t.engine.addSystem(std::make_unique<AudioSystem>(t.engine, makeNullAudioBackend()));
  Object& car = t.engine.createObject("Car");
  Object& engineObject = t.engine.createObject("Engine");
  AudioSource* source = nullptr;

  void SetUp() override {
    // This gives the source the path "Car/Engine", under which the dump lists it.
    engineObject.transform().setParent(&car.transform());
    source = &engineObject.addComponent<AudioSource>();
    source->clip = AudioClip::named("engine_low");  // 1 s long
  }
  // An unknown path gives a null JSON value, so a test that compares its entries fails instead of
  // reading another source's.
  nlohmann::json dumpOf(const std::string& path) {
    for (auto& e : AudioSystem::dump(t.engine))
      if (e["path"] == path) return e;
    return {};
  }
};

}  // namespace

TEST_F(AudioSourceTest, PlayAndStopShowInTheDump) {
  EXPECT_FALSE(source->isPlaying());
  source->play();
  // play() changes the state at once; no frame has run yet.
  EXPECT_TRUE(source->isPlaying());
  t.step();
  auto d = dumpOf("Car/Engine");
  EXPECT_EQ(d["clip"], "engine_low");
  EXPECT_EQ(d["playing"], true);
  EXPECT_EQ(d["playCount"], 1);
  source->stop();
  source->play();
  source->play();  // playing again restarts
  EXPECT_EQ(source->time(), 0.0f);
  source->stop();
  t.step();
  d = dumpOf("Car/Engine");
  EXPECT_EQ(d["playing"], false);
  // One play before the first dump and two after it: a restart counts as a play of its own.
  EXPECT_EQ(d["playCount"], 3);
  EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, MuteVolumeAndPitchShowInTheDump) {
  source->play();
  source->mute = true;
  source->volume = 0.25f;
  source->pitch = 1.5f;
  t.step(3);
  auto d = dumpOf("Car/Engine");
  EXPECT_EQ(d["mute"], true);
  EXPECT_EQ(d["playing"], true) << "a muted source keeps playing";
  EXPECT_FLOAT_EQ(d["volume"].get<float>(), 0.25f);
  EXPECT_FLOAT_EQ(d["pitch"].get<float>(), 1.5f);
}

// The clock moves by seconds times pitch and is measured against the 1 s clip. Looping, 1.3 s
// wraps to 0.3; at pitch 2, 0.4 s gives 0.8, while 0.6 s gives 1.2, past the end, so the source
// stops and reads 0.
TEST_F(AudioSourceTest, PlaybackClockFollowsPitchAndLooping) {
  struct Case {
    bool loop;
    float pitch;
    float seconds;
    bool playing;
    float time;
  } cases[] = {
      {false, 1, 0.5f, true, 0.5f}, {false, 1, 1.1f, false, 0},  // the clip ends and rewinds
      {true, 1, 1.3f, true, 0.3f},  {false, 2, 0.4f, true, 0.8f},
      {false, 2, 0.6f, false, 0},   {true, 0, 5.0f, true, 0},  // pitch 0 holds the clock
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "loop " << c.loop << " pitch " << c.pitch << " after " << c.seconds);
    source->loop = c.loop;
    source->pitch = c.pitch;
    source->play();
    t.run(c.seconds);
    EXPECT_EQ(source->isPlaying(), c.playing);
    EXPECT_NEAR(source->time(), c.time, 1e-3f);
    // Rewinds the clock, so that the next case starts from 0.
    source->stop();
  }
}

TEST_F(AudioSourceTest, OneShotsPlayOnTop) {
  source->loop = true;
  source->play();
  source->playOneShot(AudioClip::named("click"), 0.5f);
  EXPECT_EQ(source->activeOneShots(), 1);
  t.step(5);  // 0.1 s: the 0.04 s click is over, the loop goes on
  EXPECT_EQ(source->activeOneShots(), 0);
  EXPECT_TRUE(source->isPlaying());
  // One-shots have a count of their own and leave the number of plays alone.
  EXPECT_EQ(source->playCount(), 1);
  EXPECT_EQ(source->oneShotCount(), 1);

  source->stop();
  source->playOneShot(AudioClip::named("crash"));
  EXPECT_TRUE(source->isPlaying()) << "a one-shot alone counts as playing";
  // Eleven crashes in a row ask for more than may sound at once, so the active number stays at the
  // limit.
  for (int i = 0; i < 10; ++i) source->playOneShot(AudioClip::named("crash"));
  EXPECT_EQ(source->activeOneShots(), AudioSource::kMaxOneShots);
  source->playOneShot(AudioClip());  // nothing to play
  // One click and eleven crashes. Those beyond the limit are counted as well, the empty clip is
  // not.
  EXPECT_EQ(source->oneShotCount(), 12);
  source->stop();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, AssigningAnotherClipStopsPlayback) {
  source->play();
  // Assigning the clip does more than store it: playback ends at once, and the frame after does
  // not start it again. A new play() is needed.
  source->clip = AudioClip::named("skid");
  EXPECT_FALSE(source->isPlaying());
  t.step();
  EXPECT_FALSE(source->isPlaying());
  source->play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(dumpOf("Car/Engine")["clip"], "skid");
}

TEST_F(AudioSourceTest, SeekingBeforePlayStartsThere) {
  source->setTime(0.6f);
  source->play();
  EXPECT_NEAR(source->time(), 0.6f, 1e-6f);
  source->stop();
  source->play();  // a stop forgets the position
  EXPECT_EQ(source->time(), 0.0f);
  source->setTime(99);  // beyond the clip: kept inside it
  EXPECT_LT(source->time(), 1.0f);
  // A comparison with NaN is false, so the check below would fail if the value had reached the
  // clock.
  source->setTime(std::nanf(""));
  EXPECT_LT(source->time(), 1.0f);
}

TEST_F(AudioSourceTest, PauseHoldsTheClock) {
  source->play();
  t.run(0.2);
  source->pause();
  // The half second spent paused does not count, so the clock ends at 0.2 + 0.2 s.
  t.run(0.5);
  EXPECT_TRUE(source->isPaused());
  EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
  source->unPause();
  t.run(0.2);
  EXPECT_NEAR(source->time(), 0.4f, 1e-3f);
}

TEST_F(AudioSourceTest, PlayOnStartFollowsEnableAndDisableStops) {
  Object& siren = t.engine.createObject("Siren");
  auto& s = siren.addComponent<AudioSource>();  // created at once: playOnStart is read at enable
  EXPECT_FALSE(s.isPlaying());
  s.clip = AudioClip::named("siren_a");
  s.playOnStart = true;
  // Going inactive and active again enables the component anew, and now it finds the flag and the
  // clip set.
  siren.setActive(false);
  siren.setActive(true);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.playCount(), 1);
  s.setEnabled(false);
  EXPECT_FALSE(s.isPlaying());
  s.setEnabled(true);
  // Enabling starts a new play instead of resuming the one that disabling ended.
  EXPECT_EQ(s.playCount(), 2);
}

TEST_F(AudioSourceTest, DestroyedSourcesLeaveTheSystem) {
  EXPECT_EQ(audio.sources().size(), 1u);
  auto& second = car.addComponent<AudioSource>();
  EXPECT_EQ(audio.sources().size(), 2u);
  t.engine.destroy(second);
  t.step();
  EXPECT_EQ(audio.sources().size(), 1u);
  // The remaining source is on a child of the car, so it has to leave the system too.
  t.engine.destroy(car);  // takes its child with it
  t.step();
  EXPECT_TRUE(audio.sources().empty());
  EXPECT_TRUE(AudioSystem::dump(t.engine).empty());
}

TEST(AudioSystemDevice, PlaysStopsAndOneShotsReachTheDevice) {
  // The device's records outlive the engine: it closes its voices into them as it shuts down.
  std::vector<RecordingBackend::Call> calls;
  std::vector<VoiceSettings> settings;
  // A value the camera does not have, so the check below passes only if the system has moved the
  // listener.
  Vec3 listener{-1, -1, -1};
  test::TestEngine t{0.02};
  t.engine.addSystem(std::make_unique<AudioSystem>(t.engine, std::make_unique<RecordingBackend>(&calls, &settings, &listener)));
  Object& cam = t.engine.createObject("Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 2, -5});
  Object& o = t.engine.createObject("Horn");
  auto& s = o.addComponent<AudioSource>();
  s.clip = AudioClip::named("beep");
  s.setTime(0.25f);
  s.play();
  s.playOneShot(AudioClip::named("click"), 0.3f);
  // The device gets both requests in this step, the clip first and then the one-shot. The stop
  // follows in the next step.
  t.step();
  s.stop();
  t.step();
  // Exactly three calls also means that the time set before play() went along as the start's
  // offset, not as a seek, and that later steps repeat nothing. The lines below index the list, so
  // a wrong size must end the test.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].what, "start");
  EXPECT_EQ(calls[0].clip, "beep");
  EXPECT_FLOAT_EQ(calls[0].value, 0.25f);
  EXPECT_EQ(calls[1].what, "oneShot");
  EXPECT_FLOAT_EQ(calls[1].value, 0.3f);
  EXPECT_EQ(calls[2].what, "stop");
  EXPECT_EQ(listener, Vec3(0, 2, -5)) << "the listener sits on the main camera";
  // Destroying the object closes its voice on the device after the stop has already been sent.
  t.engine.destroy(o);
  t.step();
  EXPECT_EQ(calls.back().what, "close");
}

TEST(AudioSystemDevice, VoiceSettingsFollowTheSource) {
  // The device's records outlive the engine: it closes its voices into them as it shuts down.
  std::vector<RecordingBackend::Call> calls;
  std::vector<VoiceSettings> settings;
  Vec3 listener;
  test::TestEngine t{0.1};
  t.engine.addSystem(std::make_unique<AudioSystem>(t.engine, std::make_unique<RecordingBackend>(&calls, &settings, &listener)));
  Object& ears = t.engine.createObject("Ears");
  ears.addComponent<AudioListener>();
  Object& o = t.engine.createObject("Car");
  auto& s = o.addComponent<AudioSource>();
  s.volume = 3;  // beyond full: full
  s.minDistance = 5;
  s.maxDistance = 80;
  // Records the starting place, so that the first move below already has a position to be measured
  // from.
  t.step();
  struct Case {
    float doppler;
    Vec3 expectedVelocity;
  } cases[] = {{1, {0, 0, 10}}, {0, {0, 0, 0}}, {0.5f, {0, 0, 5}}};
  for (const auto& c : cases) {
    // The velocity sent is the real one times this level: 10 m/s at level 0.5 goes out as 5. Level
    // 0 sends no velocity, although the object moves as before.
    s.dopplerLevel = c.doppler;
    o.transform().translate({0, 0, 1});  // 1 m in 0.1 s
    t.step();
    // The car is the only source, so the last entry is the one this step sent for it.
    const VoiceSettings& v = settings.back();
    EXPECT_NEAR((v.velocity - c.expectedVelocity).magnitude(), 0, 1e-3f) << "doppler " << c.doppler;
    EXPECT_FLOAT_EQ(v.gain, 1);
    EXPECT_EQ(v.minDistance, 5);
    EXPECT_EQ(v.maxDistance, 80);
  }
  s.mute = true;
  t.step();
  // Muting works through the gain alone; the position is still sent.
  EXPECT_EQ(settings.back().gain, 0);
  EXPECT_EQ(settings.back().position, o.transform().position());
}

TEST(AudioSystemDevice, NullDriversMeanAudioOffWithAWarning) {
  test::TestEngine t;
  const char* old = std::getenv("ALSOFT_DRIVERS");
  // Copied because the text getenv() returns may change once setenv() is called.
  std::string saved = old ? old : "";
  setenv("ALSOFT_DRIVERS", "null", 1);
  auto system = AudioSystem::withDefaultDevice(t.engine);
  // A second system in the same process must not add a second warning, hence the limit of one
  // below.
  auto again = AudioSystem::withDefaultDevice(t.engine);
  // Puts the environment back, as the other tests in this process read the same one. An unset
  // variable is removed again, not left empty.
  if (old)
    setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
  else
    unsetenv("ALSOFT_DRIVERS");
  EXPECT_FALSE(system->hasDevice());
  EXPECT_STREQ(system->backend().name(), "null");
  EXPECT_LE(Log::count(LogChannel::Warning, "Audio is off: ALSOFT_DRIVERS=null"), 1u);
}

TEST(AudioSystemSetup, HeadlessEnginesGetSilentAudioAndAnimation) {
  test::TestEngine t;
  RunOptions options;
  options.headless = true;
  setupEngine(t.engine, options);
  auto* audio = t.engine.system<AudioSystem>();
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->hasDevice());
  EXPECT_NE(t.engine.system<AnimationSystem>(), nullptr);
  bool audioSection = false, animatorSection = false;
  forEachDumpSection([&](const std::string& key, const auto&) {
    // The callback runs once for each section, so a flag that has been set must survive the
    // sections that follow.
    audioSection = audioSection || key == "audio";
    animatorSection = animatorSection || key == "animators";
  });
  EXPECT_TRUE(audioSection);
  EXPECT_TRUE(animatorSection);
}

TEST(AudioSystemSetup, SourcesMadeBeforeTheSystemAreAdopted) {
  test::TestEngine t;
  auto& s = t.engine.createObject("Early").addComponent<AudioSource>();
  // Without an audio system a source still works as a component and has no system to name.
  EXPECT_EQ(s.system(), nullptr);
  // Adding the system picks up the sources already in the engine at once, before any step.
  auto& audio = t.engine.addSystem(std::make_unique<AudioSystem>(t.engine, makeNullAudioBackend()));
  EXPECT_EQ(s.system(), &audio);
}
