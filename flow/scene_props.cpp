/*
 * Collects small scene components that work largely on their own: they react to contact, remove or
 * keep objects, play sounds, place and turn things, pace frames, save screenshots and help in
 * menus. Where several classes share one behaviour, a row supplies the tag, delay or flags that
 * set each apart. Setup happens in onStart or onCreate, and a trigger, a click or onFrame then
 * does the work. Object references are tested before use, so one left unset skips its step.
 */
#include "flow/scene_props.h"

#include <climits>
#include <cmath>
#include <filesystem>
#include <random>

#include "platform/anim/animator.h"
#include "platform/anim/legacy_animation.h"
#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/app/top_down_camera.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/data/store.h"
#include "platform/input/input.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_types.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/widgets.h"

using platform::Input;
using platform::KeyCode;

namespace {
void setActive(const platform::Ref<platform::Object>& o, bool on) {
  if (o) o->setActive(on);
}

bool pauseKeyDown() {
  return Input::getKeyDown(KeyCode::P) || Input::getKeyDown("joystick button 8") || Input::getKeyDown("joystick button 11");
}
}  // namespace

// ---------------------------------------------------------------- animations on contact

void ContactAnimation::onStart() {
  if (myAnimation) myAnimation->setEnabled(row_->enabledAtStart);
}

// Both contact handlers end here and say which kind they saw, so a member set for triggers ignores
// collisions and the reverse. Nothing here switches the animation off again, so it stays enabled
// after the first match.
void ContactAnimation::contact(const platform::Object& other, bool collision) {
  if (collision != row_->onCollision || other.tag() != row_->tag) return;
  if (myAnimation) myAnimation->setEnabled(true);
}

void ContactAnimation::onTriggerEnter(platform::Collider& other) { contact(other.gameObject(), false); }

void ContactAnimation::onCollisionEnter(const platform::Collision& collision) {
  if (collision.gameObject) contact(*collision.gameObject, true);
}

template <class T>
void ContactAnimation::describe(platform::TypeBuilder<T>& r, const Row&) {
  r.field("myAnimation", &T::myAnimation);
}

SKIDLINE_FAMILY_ROW(Anim, ContactAnimation, false, false, "Player")
SKIDLINE_FAMILY_ROW(Anim2, ContactAnimation, false, false, "Player")
SKIDLINE_FAMILY_ROW(Anim3, ContactAnimation, false, false, "Player")
SKIDLINE_FAMILY_ROW(Anim4, ContactAnimation, false, false, "Player")
SKIDLINE_FAMILY_ROW(Anim5, ContactAnimation, false, false, "Player")
SKIDLINE_FAMILY_ROW(Anim6, ContactAnimation, false, false, "Player")
SKIDLINE_FAMILY_ROW(Anim2TREE, ContactAnimation, true, false, "Player")
SKIDLINE_FAMILY_ROW(Anim3Hit, ContactAnimation, false, false, "Hit")
SKIDLINE_FAMILY_ROW(Anim4Hit, ContactAnimation, false, false, "Hit")
SKIDLINE_FAMILY_ROW(AnimB, ContactAnimation, false, true, "Player")

// ---------------------------------------------------------------- timed removal

void TimedRemoval::onFrame() {
  // The request repeats every frame, but the first one decides; asking once per item keeps the
  // engine's list of timed removals from growing every frame.
  if (!item || requested_ == item) return;
  // Remembering the item, not just a flag, lets a different object put in item later get its own
  // request. The delay counts from the first frame that sees the item.
  requested_ = item;
  engine().destroy(*item, row_->delay);
}

template <class T>
void TimedRemoval::describe(platform::TypeBuilder<T>& r, const Row&) {
  r.field("item", &T::item);
}

SKIDLINE_FAMILY_ROW(DGOOT, TimedRemoval, 40)
SKIDLINE_FAMILY_ROW(DGOOT2, TimedRemoval, 109)
SKIDLINE_FAMILY_ROW(DGOOT21, TimedRemoval, 129)
SKIDLINE_FAMILY_ROW(DGOOT3, TimedRemoval, 3)
SKIDLINE_FAMILY_ROW(DGOOT7, TimedRemoval, 2)
SKIDLINE_FAMILY_ROW(DGOOT9, TimedRemoval, 4)

// ---------------------------------------------------------------- kept across scenes

void DOL::onStart() {
  if (item) engine().dontDestroyOnLoad(*item);
}

SKIDLINE_REGISTER(DOL, "DOL") { r.field("item", &DOL::item); }

// Repeats every frame, so a button assigned after the start is kept too, while DOL looks once in
// onStart.
void DOL1::onFrame() {
  if (button) engine().dontDestroyOnLoad(button->gameObject());
}

SKIDLINE_REGISTER(DOL1, "DOL1") { r.field("button", &DOL1::button); }

// ---------------------------------------------------------------- removed for good

void PermanentRemoval::onStart() {
  if (platform::Store::instance().hasKey(kDestroyedObjectKey)) engine().destroy(gameObject());
}

// The mark is saved before the object goes, so onStart finds it the next time the scene loads and
// removes the object again.
void PermanentRemoval::DestroyObject() {
  auto& store = platform::Store::instance();
  store.setInt(kDestroyedObjectKey, 1);
  store.save();
  engine().destroy(gameObject());
}

template <class T>
void PermanentRemoval::describe(platform::TypeBuilder<T>& r, const Row&) {
  r.method("DestroyObject", &T::DestroyObject);
}

SKIDLINE_FAMILY_ROW(PDES, PermanentRemoval)
SKIDLINE_FAMILY_ROW(PDES0, PermanentRemoval)

// ---------------------------------------------------------------- sounds on contact

void ContactSound::onStart() {
  count = 0;
  audio = getComponent<platform::AudioSource>();
}

void ContactSound::onTriggerEnter(platform::Collider& other) {
  platform::Object& entered = other.gameObject();
  if (entered.tag() != row_->tag) return;
  // TireTriggerSound is the row with false, so the "Pick Up" object that touches it disappears;
  // the other rows switch the entering object on.
  entered.setActive(row_->otherOn);
  // The delay gives the sound time to play before its object goes.
  if (row_->destroyDelay >= 0) engine().destroy(gameObject(), row_->destroyDelay);
  if (!audio) return;
  // On a muted source the contact lifts the mute and does not restart it, so a clip already
  // running becomes audible part-way. Later contacts call play.
  if (audio->mute)
    audio->mute = false;
  else
    audio->play();
}

SKIDLINE_FAMILY_ROW(HitTriggerSoundN, ContactSound, "Hit", true, -1)
SKIDLINE_FAMILY_ROW(HitTriggerSound, ContactSound, "Hit", true, -1)
SKIDLINE_FAMILY_ROW(TireTriggerSound, ContactSound, "Pick Up", false, -1)
SKIDLINE_FAMILY_ROW(TireTriggerSoundDestroy, ContactSound, "Player", true, 2.6f)
SKIDLINE_FAMILY_ROW(TireTriggerSoundDestroy1, ContactSound, "Player", true, 1.0f)
SKIDLINE_FAMILY_ROW(TireTriggerSoundDestroy2, ContactSound, "Player", true, 1.7f)

void play_sound_on_triggerDD::onStart() {
  setActive(Sound, true);
  setActive(textO, false);
  setActive(TOO, true);
}

void play_sound_on_triggerDD::onTriggerEnter(platform::Collider& other) {
  if (other.gameObject().tag() != "End") return;
  setActive(textO, true);
  activateTrigger = true;
  setActive(TOO, false);
}

// activateTrigger is not cleared here, so after the contact these settings are applied again every
// frame.
void play_sound_on_triggerDD::onFrame() {
  if (!activateTrigger) return;
  setActive(TOO, false);
  setActive(textO, false);
  setActive(Sound, true);
}

SKIDLINE_REGISTER(play_sound_on_triggerDD, "play_sound_on_triggerDD") {
  r.field("activateTrigger", &play_sound_on_triggerDD::activateTrigger);
  r.field("TOO", &play_sound_on_triggerDD::TOO);
  r.field("textO", &play_sound_on_triggerDD::textO);
  r.field("Sound", &play_sound_on_triggerDD::Sound);
}

// ---------------------------------------------------------------- placement and movement

namespace {
// One generator, created at the first draw, serves all spawners. With a fixed seed the result
// therefore depends on the order in which the spawners start. A seed of 0 means a random one.
std::mt19937& spawnRandom() {
  // Repeatable for a given run seed; a fresh draw per run otherwise.
  static std::mt19937 rng = [] {
    unsigned seed = platform::currentRunOptions().seed;
    return std::mt19937(seed != 0 ? seed : std::random_device{}());
  }();
  return rng;
}

// The last five spawn points are never chosen when there are more than six.
constexpr int kUnusedSpawnPoints = 5;
// 5 + 2 = 7, so the rule leaves at least two points to choose from: seven give indices 0 and 1,
// while six are all in use.
constexpr int kFewestForTheRule = kUnusedSpawnPoints + 2;
}  // namespace

// Maps unit, from 0 to 1, to an index. With 10 points the range is 10 - 5 = 5, so 0.5 gives index
// 2. A unit of exactly 1 would give 5 and is held at 4. A count of 0 or less gives -1, which the
// caller must not use as an index.
int SpawnOnStart::pick(int count, double unit) {
  if (count <= 0) return -1;
  int range = count >= kFewestForTheRule ? count - kUnusedSpawnPoints : count;
  int i = static_cast<int>(unit * range);
  return i < 0 ? 0 : (i >= range ? range - 1 : i);
}

void SpawnOnStart::onStart() {
  std::vector<platform::Object*> spawns = engine().findObjectsWithTag("Spawn");
  // Needed before pick, whose -1 for an empty list would turn into a huge index.
  if (spawns.empty()) {
    platform::Log::warning("SpawnOnStart on '" + name() + "': no object tagged \"Spawn\"; it stays where it is");
    return;
  }
  double unit = std::uniform_real_distribution<double>(0.0, 1.0)(spawnRandom());
  platform::Transform& spot = spawns[static_cast<size_t>(pick(static_cast<int>(spawns.size()), unit))]->transform();
  transform().setPositionAndRotation(spot.position(), spot.rotation());
}

SKIDLINE_REGISTER(SpawnOnStart, "SpawnOnStart") {}

void Rotate::onFrame() { transform().rotate(speed, platform::Space::Self); }

SKIDLINE_REGISTER(Rotate, "Rotate") { r.field("speed", &Rotate::speed); }

// Looks the main camera up every frame, so a switch to another camera is followed.
void faceCamera::onFrame() {
  platform::Camera* camera = platform::Camera::main();
  if (!camera) return;
  transform().lookAt(camera->transform().position(), platform::Vec3::up());
}

SKIDLINE_REGISTER(faceCamera, "faceCamera") {}

// Uses the same keys as PauseManager but does not read its status, so the press that resumes the
// game also shows TREE.
void Tree2::onFrame() {
  if (pauseKeyDown()) setActive(TREE, true);
}

SKIDLINE_REGISTER(Tree2, "Tree2") { r.field("TREE", &Tree2::TREE); }

void props::time::onStart() {
  if (anim && anim->hasClip("Button")) anim->state("Button").time = 0;
}

SKIDLINE_REGISTER(props::time, "time") { r.field("anim", &props::time::anim); }

// ---------------------------------------------------------------- frame-rate limiter

void TFRM::onCreate() {
  platform::Time::setVSyncCount(0);
  platform::Time::setTargetFrameRate(MaxRate);  // the engine must not limit on its own
  // The first deadline is counted from here, so this must be set before the routine starts.
  currentFrameTime = platform::Time::realtimeSinceStartup();
  startRoutine(pace());
}

platform::Routine TFRM::pace() {
  platform::Engine& e = engine();
  // A simulated clock only moves when slept on, so there the spin becomes a sleep.
  const bool simulated = dynamic_cast<platform::SimulatedClock*>(&e.clock()) != nullptr;
  while (true) {
    co_await platform::endOfFrame();
    // A rate that is not a positive number leaves frames unpaced.
    if (!(TargetFrameRate > 0) || !std::isfinite(TargetFrameRate)) continue;
    // Deadlines follow from one another and not from the current time, so small waiting errors do
    // not add up. After a slow frame the next deadlines may already be past, and frames then run
    // without waiting until they catch up.
    currentFrameTime += 1.0 / TargetFrameRate;
    double t = e.realtimeSinceStartup();
    // Stops sleeping 10 ms early because a system sleep can overrun; the wait below covers the
    // rest. At rate 50 with 2.5 ms used, 20 - 2.5 - 10 = 7.5 ms is floored to 7, leaving about
    // 10.5 ms.
    double sleepTime = currentFrameTime - t - 0.01;
    if (sleepTime > 0) {
      double ms = std::floor(sleepTime * 1000.0);
      double before = e.realtimeSinceStartup();
      e.clock().sleepFor(ms / 1000.0);
      slept_ += e.realtimeSinceStartup() - before;
    }
    // t was read before the sleep, so this asks whether the frame came early at all; the remaining
    // wait is measured afresh.
    if (t < currentFrameTime) {
      double before = e.realtimeSinceStartup();
      if (simulated) {
        e.clock().sleepFor(currentFrameTime - before);
      } else {
        while (e.realtimeSinceStartup() < currentFrameTime) {}
      }
      spun_ += e.realtimeSinceStartup() - before;
    }
  }
}

SKIDLINE_REGISTER(TFRM, "TFRM") { r.field("TargetFrameRate", &TFRM::TargetFrameRate); }

// ---------------------------------------------------------------- screenshots

std::string TakeScreenshot::folder() {
  return (std::filesystem::path(platform::Store::defaultPath()).parent_path() / "screenshots").string();
}

void TakeScreenshot::onFrame() {
  if (!Input::getKeyDown("f9")) return;
  namespace fs = std::filesystem;
  fs::path dir = folder();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    platform::Log::error("Cannot create the screenshot folder '" + dir.string() + "': " + ec.message());
    return;
  }
  fs::path file;
  // Looks for a free number, so pictures from earlier runs are not overwritten: with 1 and 2 on
  // disk and the count at 0, the next is 3. The count carries over between presses, and the search
  // gives up before it could overflow.
  do {
    if (screenshotCount == INT_MAX) return;
    ++screenshotCount;
    file = dir / ("screenshot" + std::to_string(screenshotCount) + ".png");
  } while (fs::exists(fs::symlink_status(file, ec)));  // a link, dangling or not, is taken too
  platform::App::captureScreenshot(file.string(), true);
}

SKIDLINE_REGISTER(TakeScreenshot, "TakeScreenshot") {}

// ---------------------------------------------------------------- menu aids

void DemoScene::onStart() {
  if (platform::Camera* camera = platform::Camera::main()) camera_ = platform::Ref<platform::Transform>(camera->transform());
  platform::Ref<DemoScene> self(this);
  // Builds a listener for one angle. It holds a Ref and not this, and tests it at the click,
  // because a click may come after the component is gone.
  auto tilt = [self](float angle) {
    return [self, angle] {
      if (self && self->camera_) self->SetXRotation(*self->camera_, angle);
    };
  };
  if (btn45) btn45->onClick.addListener(tilt(45));
  if (btn90) btn90->onClick.addListener(tilt(90));
}

// Changes x alone: (30, 90, 0) with 45 becomes (45, 90, 0).
void DemoScene::SetXRotation(platform::Transform& t, float angle) {
  platform::Vec3 e = t.localEulerAngles();
  t.setLocalEulerAngles({angle, e.y, e.z});
}

SKIDLINE_REGISTER(DemoScene, "DemoScene") {
  r.field("btn45", &DemoScene::btn45);
  r.field("btn90", &DemoScene::btn90);
}

void TargetSelector::onStart() {
  topDown_ = getComponent<platform::TopDownCamera>();
  camera_ = getComponent<platform::Camera>();
}

void TargetSelector::onFrame() {
  if (!Input::getMouseButtonDown(0) || !camera_) return;
  // The mouse counts from the top left, screen points from the bottom left.
  platform::Vec2 mouse = Input::mousePosition();
  // On a screen 1080 high, a mouse y of 100 becomes 980.
  platform::Ray ray = camera_->screenPointToRay({mouse.x, static_cast<float>(platform::Screen::height()) - mouse.y, 0});
  platform::RaycastHit hit;
  // A click that hits nothing keeps the current target, while a hit on an object with another tag
  // resets it.
  if (!platform::Physics::raycast(ray.origin, ray.direction, hit)) return;
  if (!topDown_) return;
  if (hit.transform && hit.transform->gameObject().tag() == targetsTag)
    topDown_->follow(*hit.transform);
  else
    topDown_->resetTarget();
}

SKIDLINE_REGISTER(TargetSelector, "TargetSelector") { r.field("targetsTag", &TargetSelector::targetsTag); }
