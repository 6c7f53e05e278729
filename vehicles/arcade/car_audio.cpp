/*
 * Starts and stops the engine's audio sources by the distance to the main camera, and remixes them
 * every frame while they exist. The controller's revs set a common pitch and the split between low
 * and high clips; its throttle sets the split between accelerating and decelerating clips, and
 * each of the four volumes is the product of one weight from either split. StartSound also looks
 * up the controller, so the mixing relies on it having run, which the started flag records.
 */
#include "vehicles/arcade/car_audio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "vehicles/arcade/car_controller.h"

using namespace platform;

namespace Vehicles::Car {

namespace {

// Lifts the middle of a fade and keeps its ends: 0.5 becomes 0.75, so two clips crossing over do
// not dip in loudness halfway.
float easeIn(float x) { return 1 - (1 - x) * (1 - x); }

float randomUnit() {
  static std::minstd_rand rng(20240611u);
  return std::uniform_real_distribution<float>(0, 1)(rng);
}

}  // namespace

Object* CarAudio::mainCamera() {
  // The camera found last is kept only while it is active and still tagged; otherwise the search
  // runs again, on every frame if it finds none.
  Object* cam = camera_.get();
  if (cam && cam->activeInHierarchy() && cam->compareTag("MainCamera")) return cam;
  cam = engine().findWithTag("MainCamera");
  camera_ = cam;
  return cam;
}

void CarAudio::onFrame() {
  Object* cam = mainCamera();
  // With no camera there is no one to hear the car: treat it as out of reach.
  float d2 = cam ? (cam->transform().position() - transform().position()).sqrMagnitude() : std::numeric_limits<float>::infinity();
  // Squared like the distance, which saves a square root. Both tests are strict, so a camera
  // exactly at the limit changes nothing.
  float limit2 = maxRolloffDistance * maxRolloffDistance;
  if (m_StartedSound && d2 > limit2) StopSound();
  if (!m_StartedSound && d2 < limit2) StartSound();
  if (!m_StartedSound) return;

  CarController* car = m_CarController.get();
  float revs = car ? car->Revs() : 0;
  float accel = car ? car->AccelInput() : 0;
  // ULerp does not clamp, so the minimum caps the pitch should revs pass 1. With the default range
  // 1 to 6, revs of 0.5 give 3.5.
  float pitch = std::min(lowPitchMax, ULerp(lowPitchMin, lowPitchMax, revs));
  float doppler = useDoppler ? dopplerLevel : 0;

  if (engineSoundStyle == EngineAudioOptions::Simple) {
    if (AudioSource* high = m_HighAccel.get()) {
      high->pitch = pitch * pitchMultiplier * highPitchMultiplier;
      high->dopplerLevel = doppler;
      high->volume = 1;
    }
    return;
  }

  float accFade = std::fabs(accel);
  float decFade = 1 - accFade;
  // The high clips fade in between revs 0.2 and 0.8. The low weight is the complement taken before
  // easing, so at revs 0.5 both come out as 0.75; at full throttle the two accelerating clips then
  // play at 0.75 and the decelerating ones are silent.
  float highFade = std::clamp((revs - 0.2f) / 0.6f, 0.0f, 1.0f);
  float lowFade = 1 - highFade;
  accFade = easeIn(accFade);
  decFade = easeIn(decFade);
  highFade = easeIn(highFade);
  lowFade = easeIn(lowFade);

  struct Channel {
    AudioSource* source;
    float pitch;
    float volume;
  };
  const Channel channels[] = {
      {m_LowAccel.get(), pitch * pitchMultiplier, lowFade * accFade},
      {m_LowDecel.get(), pitch * pitchMultiplier, lowFade * decFade},
      {m_HighAccel.get(), pitch * highPitchMultiplier * pitchMultiplier, highFade * accFade},
      {m_HighDecel.get(), pitch * highPitchMultiplier * pitchMultiplier, highFade * decFade},
  };
  for (const Channel& c : channels) {
    // A style changed to FourChannel after a Simple start can leave sources that were not set up.
    if (!c.source) continue;
    c.source->pitch = c.pitch;
    c.source->volume = c.volume;
    c.source->dopplerLevel = doppler;
  }
}

void CarAudio::StartSound() {
  m_CarController = getComponent<CarController>();
  m_HighAccel = SetUpEngineAudioSource(highAccelClip);
  if (engineSoundStyle == EngineAudioOptions::FourChannel) {
    m_LowAccel = SetUpEngineAudioSource(lowAccelClip);
    m_LowDecel = SetUpEngineAudioSource(lowDecelClip);
    m_HighDecel = SetUpEngineAudioSource(highDecelClip);
  }
  m_StartedSound = true;
}

AudioSource* CarAudio::SetUpEngineAudioSource(const AudioClip& clip) {
  AudioSource& source = gameObject().addComponent<AudioSource>();
  source.clip = clip;
  // Silent until the mixing in onFrame sets a volume, which follows in the same call when onFrame
  // did the starting.
  source.volume = 0;
  source.loop = true;
  // Each source starts somewhere in its loop, so several cars never sound in phase.
  source.setTime(randomUnit() * clip.length());
  source.play();
  source.minDistance = 5;
  source.maxDistance = maxRolloffDistance;
  source.dopplerLevel = 0;
  return &source;
}

void CarAudio::StopSound() {
  // Takes every AudioSource on this object, whichever code added it, so a sound meant to outlast
  // the engine's belongs on another object.
  for (AudioSource* source : gameObject().getComponents<AudioSource>()) engine().destroy(*source);
  m_StartedSound = false;
}

SKIDLINE_ENUM(EngineAudioOptions, {{"Simple", EngineAudioOptions::Simple}, {"FourChannel", EngineAudioOptions::FourChannel}});

SKIDLINE_REGISTER(CarAudio, "Vehicles.Car.CarAudio") {
  r.field("engineSoundStyle", &CarAudio::engineSoundStyle);
  r.field("lowAccelClip", &CarAudio::lowAccelClip);
  r.field("lowDecelClip", &CarAudio::lowDecelClip);
  r.field("highAccelClip", &CarAudio::highAccelClip);
  r.field("highDecelClip", &CarAudio::highDecelClip);
  r.field("pitchMultiplier", &CarAudio::pitchMultiplier);
  r.field("lowPitchMin", &CarAudio::lowPitchMin);
  r.field("lowPitchMax", &CarAudio::lowPitchMax);
  r.field("highPitchMultiplier", &CarAudio::highPitchMultiplier);
  r.field("maxRolloffDistance", &CarAudio::maxRolloffDistance);
  r.field("dopplerLevel", &CarAudio::dopplerLevel);
  r.field("useDoppler", &CarAudio::useDoppler);
  r.method("StartSound", &CarAudio::StartSound);
  r.method("StopSound", &CarAudio::StopSound);
}

}  // namespace Vehicles::Car
