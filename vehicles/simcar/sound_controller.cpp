/*
 * Runs two looping sounds from the car's state. Startup creates both sources silent and looks up
 * the car and drivetrain; each frame then sets engine pitch and volume and skid volume from them.
 */
#include "vehicles/simcar/sound_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/field_writing.h"
#include "vehicles/simcar/car_controller.h"
#include "vehicles/simcar/drivetrain.h"

using namespace platform;

namespace simcar {

AudioSource* SoundController::CreateAudioSource(const AudioClip& clip) {
  Object& child = Component::engine().createObject("audio", gameObject().scene());
  child.transform().setParent(&transform(), false);
  child.transform().setLocalPosition(Vec3());
  child.transform().setLocalRotation(Quat::identity());
  AudioSource& source = child.addComponent<AudioSource>();
  source.clip = clip;
  source.loop = true;
  // Silent until onFrame sets a volume, so a source whose drivetrain or car is missing plays on
  // unheard.
  source.volume = 0;
  source.play();
  return &source;
}

// Overwrites all four references, whatever they held before.
void SoundController::onStart() {
  engineSource = CreateAudioSource(engine);
  skidSource = CreateAudioSource(skid);
  car = getComponent<CarController>();
  drivetrain = getComponent<Drivetrain>();
}

void SoundController::onFrame() {
  if (AudioSource* source = engineSource.get()) {
    if (Drivetrain* d = drivetrain.get()) {
      // Pitch runs from 0.5 at zero revs to 1.8 at maxRPM, which must not be zero.
      source->pitch = d->rpm * 1.3f / d->maxRPM + 0.5f;
      // A closed throttle still leaves 0.4, so idling is heard; full throttle gives 1.
      source->volume = d->throttle * 0.6f + 0.4f;
    }
  }
  if (AudioSource* source = skidSource.get()) {
    // Silent up to a slide of 2.5 in either direction, full at 7.5; a slide of 5 gives 0.5.
    if (CarController* c = car.get()) source->volume = std::clamp(std::fabs(c->slipVelo()) * 0.2f - 0.5f, 0.0f, 1.0f);
  }
}

}  // namespace simcar

using simcar::SoundController;

SKIDLINE_REGISTER(SoundController, "SoundController") {
  platform::dumpedField(r, "engine", &SoundController::engine);
  platform::dumpedField(r, "skid", &SoundController::skid);
  platform::dumpedField(r, "engineSource", &SoundController::engineSource);
  platform::dumpedField(r, "skidSource", &SoundController::skidSource);
  platform::dumpedField(r, "car", &SoundController::car);
  platform::dumpedField(r, "drivetrain", &SoundController::drivetrain);
}
