// Scene props: contact animations and sounds, timed and permanent removal, spawn placement,
// screenshots, the frame limiter and the target selector's camera.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "flow/contact.h"
#include "flow/flow_fixture.h"
#include "flow/scene_props.h"
#include "platform/anim/animator.h"
#include "platform/app/top_down_camera.h"
#include "platform/audio/audio_source.h"
#include "platform/core/time.h"
#include "platform/math/vector_ops.h"

namespace flowtest {
namespace {

// Derived fixtures such as Screenshots run this SetUp first, so their own setup begins with Level
// already started.
class Props : public FlowTest {
 public:
  void SetUp() override {
    FlowTest::SetUp();
    addScene("Level");
    start("Level");
  }
};

TEST_F(Props, AnimStartsOnlyOnThePlayerAndStaysOn) {
  platform::Object& o = object("gate");
  auto& animator = o.addComponent<platform::Animator>();
  auto& anim = static_cast<ContactAnimation&>(addByName(o, "Anim"));
  std::string error;
  // myAnimation is private, set by authored data: set it the way a scene file does.
  const platform::TypeInfo* info = platform::Registry::instance().find("Anim");
  // Resolves a reference at once by handing target to assign, without looking at the name in the
  // Json. The field is therefore set by the time read() returns, but target has to be filled in
  // before that call.
  struct Direct : platform::LoadContext {
    platform::Object* target;
    bool deferRef(const platform::Json&, std::function<bool(platform::Object&, std::string&)> assign, std::string& e) override {
      return assign(*target, e);
    }
  } ctx;
  ctx.target = &o;
  ASSERT_TRUE(
      info->field("myAnimation")->read(static_cast<platform::Component*>(&anim), platform::Json{{"ref", "gate"}}, ctx, error))
      << error;
  // The test never turns the animator off, so finding it disabled after one frame shows that the
  // contact component did it.
  frames(1);
  EXPECT_FALSE(animator.enabled());
  enter(anim, "Hit");
  EXPECT_FALSE(animator.enabled());
  enter(anim, "Player");
  EXPECT_TRUE(animator.enabled());
}

TEST_F(Props, DGOOT3RemovesItsItemThreeSecondsAfterStart) {
  platform::Object& item = object("item");
  // The reference item dangles once the object is destroyed. A Ref can still be asked afterwards
  // and then converts to false.
  const platform::Ref<platform::Object> itemAlive(item);
  object("timer").addComponent<DGOOT3>().item = &item;
  // 2.9 s stays short of the three seconds and 0.2 s more makes 3.1 s, so the two checks bracket
  // the delay without relying on the exact frame.
  seconds(2.9);
  EXPECT_TRUE(static_cast<bool>(itemAlive));
  seconds(0.2);
  EXPECT_FALSE(static_cast<bool>(itemAlive));
}

TEST_F(Props, TireTriggerSoundDestroyOnAMutedSourceOnlyUnmutesAndStillGoes) {
  platform::Object& o = object("tyre");
  const platform::Ref<platform::Object> oAlive(o);
  auto& source = o.addComponent<platform::AudioSource>();
  source.mute = true;
  auto& sound = o.addComponent<TireTriggerSoundDestroy>();
  platform::Object& visitor = object("other");
  visitor.setTag("Player");
  // Switched off beforehand so that activeSelf() being true later can only come from the contact
  // handler.
  visitor.setActive(false);
  frames(1);
  sound.onTriggerEnter(visitor.addComponent<platform::BoxCollider>());
  EXPECT_TRUE(visitor.activeSelf());
  EXPECT_FALSE(source.mute);
  // Contact with a muted source takes another path: it clears mute and does not start playback, so
  // the play count stays at zero.
  EXPECT_EQ(source.playCount(), 0);
  // The checks at 2.5 s and 2.7 s after the contact bracket the removal, which happens on the
  // muted path too.
  seconds(2.5);
  EXPECT_TRUE(static_cast<bool>(oAlive));
  seconds(0.2);
  EXPECT_FALSE(static_cast<bool>(oAlive));
}

TEST_F(Props, TireTriggerSoundHidesThePickupAndPlays) {
  platform::Object& o = object("tyre");
  auto& source = o.addComponent<platform::AudioSource>();
  source.clip = platform::AudioClip::fromSamples("tick", std::vector<float>(4410, 0.2f));
  auto& sound = o.addComponent<TireTriggerSound>();
  frames(1);
  platform::Collider& pickup = taggedCollider(*engine, "Pick Up");
  sound.onTriggerEnter(pickup);
  // The object hidden is the one that touched the tyre, not the tyre itself. The source was not
  // muted here, so one contact gives one play.
  EXPECT_FALSE(pickup.gameObject().activeSelf());
  EXPECT_EQ(source.playCount(), 1);
}

// Adds nothing to Props and only gives the test a suite name of its own.
class PermanentRemovalAcrossRuns : public Props {};

TEST_F(PermanentRemovalAcrossRuns, OnceRemovedEveryRemovableObjectGoesInLaterRuns) {
  platform::Object& first = object("crate");
  const platform::Ref<platform::Object> firstAlive(first);
  first.addComponent<PDES>();
  frames(1);
  // With no removal stored yet, the component must leave its object alone on the first frame.
  EXPECT_TRUE(static_cast<bool>(firstAlive));
  call(first, "PDES", "DestroyObject");
  frames(1);
  EXPECT_FALSE(static_cast<bool>(firstAlive));
  // A new run reads the same file: both kinds go on their first frame.
  platform::Store next(store->path());
  // next is built from the path alone, so it can hold the key only if the removal has already been
  // written to the file.
  EXPECT_TRUE(next.hasKey(kDestroyedObjectKey));
  platform::Store::setInstance(&next);
  platform::Object& again = object("crate2");
  const platform::Ref<platform::Object> againAlive(again);
  // A different component type on a different object reacts to the same key: the stored removal is
  // not tied to the one crate that was destroyed.
  again.addComponent<PDES0>();
  frames(1);
  EXPECT_FALSE(static_cast<bool>(againAlive));
  // next is a local, so the instance pointer has to go back to the fixture's store before this
  // function returns and leaves it dangling.
  platform::Store::setInstance(store.get());
}

// Redirects the data folder into the temporary directory and replaces the real capture with one
// that writes a tiny file and records its path. The file matters as much as the record, because
// the next screenshot's number depends on what exists on disk.
class Screenshots : public Props {
 public:
  void SetUp() override {
    Props::SetUp();
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied into a string at once, since the setenv call below may invalidate the pointer that
    // getenv returned.
    saved = old ? old : "";
    // saved is empty both for an unset variable and for one set to nothing. This flag tells them
    // apart, so TearDown knows whether to restore or unset.
    hadValue = old != nullptr;
    ::setenv("XDG_DATA_HOME", tempDir.c_str(), 1);
    platform::App::setScreenCapture([this](const std::string& path, bool createNew) {
      EXPECT_TRUE(createNew) << "a screenshot never writes over a file";
      std::ofstream(path) << "png";
      captured.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    if (hadValue)
      ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    // The capture lambda holds this fixture's address, so it must be dropped before the fixture is
    // destroyed.
    platform::App::setScreenCapture(nullptr);
    Props::TearDown();
  }
  std::string saved;
  bool hadValue = false;
  std::vector<std::string> captured;
};

TEST_F(Screenshots, NumberingSkipsFilesThatExist) {
  namespace fs = std::filesystem;
  fs::path dir = TakeScreenshot::folder();
  EXPECT_EQ(dir, tempDir / "skidline" / "screenshots");
  fs::create_directories(dir);
  std::ofstream(dir / "screenshot1.png") << "old";
  std::ofstream(dir / "screenshot2.png") << "old";
  std::ofstream(dir / "screenshot4.png") << "old";
  object("camera").addComponent<TakeScreenshot>();
  frames(1);
  press(platform::KeyCode::F9);
  frames(1);
  press(platform::KeyCode::F9);
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_EQ(fs::path(captured[0]), dir / "screenshot3.png");
  // The first press created number 3 through the fake capture and number 4 was there from the
  // start, so the second press moves on to 5.
  EXPECT_EQ(fs::path(captured[1]), dir / "screenshot5.png");
}

TEST_F(Screenshots, ALinkTakesItsNumberAndIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  fs::path dir = TakeScreenshot::folder();
  fs::create_directories(dir);
  // exists() follows links and reports false for a dangling one, so a check by exists() alone
  // would take number 1 as free. Writing there would then create elsewhere.png through the link.
  fs::create_symlink(tempDir / "elsewhere.png", dir / "screenshot1.png");  // dangling
  object("camera").addComponent<TakeScreenshot>();
  frames(1);
  press(platform::KeyCode::F9);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(fs::path(captured[0]), dir / "screenshot2.png");
  EXPECT_FALSE(fs::exists(tempDir / "elsewhere.png"));
}

TEST_F(Screenshots, TheFolderIsCreatedOnDemand) {
  object("camera").addComponent<TakeScreenshot>();
  frames(1);
  press(platform::KeyCode::F9);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(std::filesystem::path(captured[0]).filename(), "screenshot1.png");
}

// The second argument is a random fraction from 0 up to but not including 1, scaled by the number
// of usable points. Above six points, five are taken off the count first.
TEST(SpawnPick, WithMoreThanSixTheLastFiveAreNeverChosen) {
  // Eight spawn points: only the first three.
  EXPECT_EQ(SpawnOnStart::pick(8, 0.0), 0);
  // 8 - 5 leaves 3 points, and 3 * 0.5 = 1.5 is cut to index 1.
  EXPECT_EQ(SpawnOnStart::pick(8, 0.5), 1);
  EXPECT_EQ(SpawnOnStart::pick(8, 0.999999), 2);
  // 7 - 5 leaves 2 points, and 2 * 0.9 = 1.8 is cut to index 1.
  EXPECT_EQ(SpawnOnStart::pick(7, 0.9), 1);
  // Six or fewer: any of them.
  EXPECT_EQ(SpawnOnStart::pick(6, 0.999999), 5);
  EXPECT_EQ(SpawnOnStart::pick(1, 0.7), 0);
  // No spawn points gives -1, which callers must check before using it as an index.
  EXPECT_EQ(SpawnOnStart::pick(0, 0.5), -1);
}

TEST_F(Props, SpawnOnStartWithEightSpawnsPicksOneOfTheFirstThree) {
  for (int i = 0; i < 8; ++i) {
    platform::Object& spawn = object("spawn" + std::to_string(i));
    spawn.setTag("Spawn");
    // The x position equals the spawn's index, so where a player lands tells which spawn was
    // picked.
    spawn.transform().setPosition({static_cast<float>(i), 0, 0});
  }
  std::set<float> chosen;
  // If the picks are even, the chance that 60 rounds miss one of three spawns is about 3 *
  // (2/3)^60, below one in a billion.
  for (int i = 0; i < 60; ++i) {
    platform::Object& player = object("player");
    player.transform().setPosition({0, 5, 0});
    player.addComponent<SpawnOnStart>();
    frames(1);
    chosen.insert(player.transform().position().x);
    engine->destroy(player);
  }
  EXPECT_EQ(chosen, (std::set<float>{0, 1, 2}));
}

TEST_F(Props, SpawnOnStartWithoutSpawnsStaysAndWarnsOnce) {
  platform::Object& player = object("player");
  player.transform().setPosition({3, 4, 5});
  player.addComponent<SpawnOnStart>();
  // Three frames, so that a warning repeated each frame would be counted three times.
  frames(3);
  EXPECT_EQ(player.transform().position(), (platform::Vec3{3, 4, 5}));
  size_t warnings = 0;
  for (auto& e : platform::Log::entries()) warnings += e.channel == platform::LogChannel::Warning;
  EXPECT_EQ(warnings, 1u);
}

TEST_F(Props, TFRMPacesASimulatedClockAtItsRate) {
  object("limiter").addComponent<TFRM>();
  // Lets the limiter run once before the start time is taken, so its first frame is not part of
  // the measurement.
  frames(1);
  double start = engine->realtimeSinceStartup();
  frames(60);
  // Each frame advances the clock by its own length; the limiter tops it up to 1/60 s.
  EXPECT_NEAR(engine->realtimeSinceStartup() - start, 1.0, 0.02);
  EXPECT_EQ(platform::Time::vSyncCount(), 0);
  EXPECT_EQ(platform::Time::targetFrameRate(), 9999);
}

TEST_F(Props, TopDownCameraFollowsFromAboveUntilReset) {
  platform::Object& car = object("car");
  car.transform().setPosition({4, 0, 7});
  platform::Object& rig = object("rig");
  auto& camera = rig.addComponent<platform::TopDownCamera>();
  camera.height = 20;
  camera.follow(car.transform());
  frames(1);
  // x and z come from the car and y from height, 20 above a car standing at 0.
  EXPECT_EQ(rig.transform().position(), (platform::Vec3{4, 20, 7}));
  EXPECT_NEAR(platform::angleBetween(rig.transform().forward(), {0, -1, 0}), 0, 1e-3);
  camera.resetTarget();
  // Moving the car after the reset shows that the rig keeps its last position and no longer reads
  // the target.
  car.transform().setPosition({40, 0, 0});
  frames(1);
  EXPECT_EQ(rig.transform().position(), (platform::Vec3{4, 20, 7}));
}

TEST_F(Props, RotateTurnsByItsSpeedEachFrame) {
  platform::Object& o = object("wheel");
  o.addComponent<Rotate>().speed = {0, 10, 0};
  frames(3);
  // The speed is in degrees per frame and is not scaled by frame time: three frames of 10 give 30.
  EXPECT_NEAR(o.transform().eulerAngles().y, 30, 1e-3);
}

}  // namespace
}  // namespace flowtest
