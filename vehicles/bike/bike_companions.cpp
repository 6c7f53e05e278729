/*
 * Holds independent components that meet the rest of the bike code at a few points. BikeSwitch
 * works only when called, passing control and the camera's references to one bike. PoliceLights
 * steps through a numbered flash pattern on each frame and draws its siren clips from one random
 * generator shared by all its instances. RearLookAt recomputes its rotation on each frame from two
 * local positions.
 */
#include "vehicles/bike/bike_companions.h"

#include "platform/app/engine_setup.h"
#include "platform/audio/audio_source.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/data/registry.h"
#include "platform/render/light.h"
#include "vehicles/bike/bike_camera.h"
#include "vehicles/bike/bike_control.h"
#include "vehicles/bike/bike_math.h"

using namespace platform;

// ---------------------------------------------------------------- BikeSwitch

void BikeSwitch::CurrentBikeActive(int current) {
  // Without a camera the bikes are still switched; only the handover of the view is left out.
  BikeCamera* camera = MyCamera ? MyCamera->gameObject().getComponent<BikeCamera>() : nullptr;
  // The loop goes through the whole list so that the other bikes lose control as well. An index
  // matching no entry, such as -1, therefore turns every bike in the list off and leaves the
  // camera on its old target.
  for (size_t i = 0; i < Bikes.size(); ++i) {
    Transform* t = Bikes[i].get();
    BikeControl* bike = t ? t->gameObject().getComponent<BikeControl>() : nullptr;
    if (!bike) continue;
    if (static_cast<int>(i) == current) {
      if (camera) {
        camera->target = t;
        // The old position may not exist in the new bike's list of views, so the camera starts
        // again from the following view.
        camera->Switch = 0;
        camera->cameraSwitchView = bike->bikeSetting.cameraSwitchView;
        camera->BikerMan = bike->bikeSetting.bikerMan;
      }
      bike->activeControl = true;
    } else {
      bike->activeControl = false;
    }
  }
}

SKIDLINE_REGISTER(BikeSwitch, "BikeSwitch") {
  platform::dumpedField(r, "Bikes", &BikeSwitch::Bikes);
  platform::dumpedField(r, "MyCamera", &BikeSwitch::MyCamera);
  r.method("CurrentBikeActive", &BikeSwitch::CurrentBikeActive);
}

// ---------------------------------------------------------------- PoliceLights

namespace {
// The siren's draws repeat for a given run seed, like the game's other random draws.
std::mt19937& sirenRandom() {
  // Built at the first draw, so the seed is read once and later changes to it have no effect. A
  // seed of 0 asks the system for a random one.
  static std::mt19937 rng = [] {
    unsigned seed = currentRunOptions().seed;
    return std::mt19937(seed != 0 ? seed : std::random_device{}());
  }();
  return rng;
}
}  // namespace

const AudioClip* PoliceLights::drawClip() {
  // Needed before the range is formed: size() - 1 on an empty list would wrap round to a huge
  // index.
  if (policeAudioClips.empty()) return nullptr;
  std::uniform_int_distribution<size_t> pick(0, policeAudioClips.size() - 1);
  // The pointer leads into policeAudioClips and is valid only while that list is unchanged; the
  // callers copy the clip at once.
  return &policeAudioClips[pick(sirenRandom())];
}

void PoliceLights::setAll(const std::vector<Ref<Light>>& lights, bool on) {
  for (const auto& ref : lights)
    if (Light* l = ref.get()) l->setEnabled(on);
}

void PoliceLights::onCreate() {
  AudioSource* siren = policeAudioSource.get();
  if (const AudioClip* clip = drawClip(); clip && siren) {
    siren->clip = *clip;
    siren->play();
  }
}

void PoliceLights::onFrame() {
  AudioSource* siren = policeAudioSource.get();
  if (activeLight) {
    // timer falls from 1 to 0 at time units per second, so at 20 a step lasts about 0.05 s. A
    // frame advances the pattern by one step at most, however long it took.
    timer = bike_math::towards(timer, 0, Time::deltaTime() * time);
    if (timer == 0) {
      // Steps run from 1 to 12 and then start over; the initial 0 becomes 1 on the first active
      // frame.
      lightNum = lightNum >= 12 ? 1 : lightNum + 1;
      timer = 1;
    }
    if (siren) {
      siren->mute = false;
      // Starts the siren again whenever its clip has run out.
      if (!siren->isPlaying()) siren->play();
    }
    switch (lightNum) {
      case 1:
      case 3:
        setAll(RedLights, true);
        setAll(BlueLights, false);
        break;
      case 5:
      case 7:
        setAll(BlueLights, true);
        setAll(RedLights, false);
        break;
      case 2:
      case 4:
      case 6:
      case 8:
        setAll(RedLights, false);
        setAll(BlueLights, false);
        break;
      // Steps 9 to 12 leave the lights as step 8 set them, so the bar stays dark for five steps,
      // about 0.25 s at 20 steps per second, before red returns.
      default: break;
    }
  } else {
    // The mute flag doubles as a marker that the switch-off has been handled. Without this test a
    // new clip would be drawn on every dark frame instead of one for the next use.
    if (siren && !siren->mute) {
      if (const AudioClip* clip = drawClip()) siren->clip = *clip;
      siren->mute = true;
    }
    setAll(RedLights, false);
    setAll(BlueLights, false);
  }
}

// PoliceLights names this struct as a friend, which gives it access to the private timer and
// lightNum.
struct PoliceLightsFields {
  static void describe(TypeBuilder<PoliceLights>& r) {
    platform::dumpedField(r, "activeLight", &PoliceLights::activeLight);
    platform::dumpedField(r, "time", &PoliceLights::time);
    platform::dumpedField(r, "policeAudioSource", &PoliceLights::policeAudioSource);
    platform::dumpedField(r, "policeAudioClips", &PoliceLights::policeAudioClips);
    platform::dumpedField(r, "RedLights", &PoliceLights::RedLights);
    platform::dumpedField(r, "BlueLights", &PoliceLights::BlueLights);
    platform::dumpedField(r, "timer", &PoliceLights::timer);
    platform::dumpedField(r, "lightNum", &PoliceLights::lightNum);
  }
};
SKIDLINE_REGISTER(PoliceLights, "PoliceLights") { PoliceLightsFields::describe(r); }

// ---------------------------------------------------------------- RearLookAt, GizmoObject

void RearLookAt::onFrame() {
  Transform* t = target.get();
  if (!t) return;
  // Both positions are local, so they compare properly only when the two objects share a parent.
  // The difference runs from the target to this object, which turns the forward axis away from the
  // target: (0, 1, 0) against (0, 0, -1) gives (0, 1, 1) before the offset.
  Vec3 look = transform().localPosition() - t->localPosition() + position;
  // A vector of almost no length has no direction to turn to, so the last rotation is kept.
  if (look.sqrMagnitude() > 1e-12f) transform().setLocalRotation(Quat::lookRotation(look, Vec3::up()));
}

SKIDLINE_REGISTER(RearLookAt, "RearLookAt") {
  platform::dumpedField(r, "target", &RearLookAt::target);
  platform::dumpedField(r, "position", &RearLookAt::position);
}

SKIDLINE_REGISTER(GizmoObject, "GizmoObject") {
  platform::dumpedField(r, "GColor", &GizmoObject::GColor);
  platform::dumpedField(r, "GSize", &GizmoObject::GSize);
}
