#pragma once
// The simulated car's two looping sounds: the engine, pitched by revs and loud with the throttle,
// and the tyres' skid, loud with how fast they slide over the road.
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class AudioSource;
}

namespace simcar {

class CarController;
class Drivetrain;

class SoundController : public platform::Component {
 public:
  platform::AudioClip engine;
  platform::AudioClip skid;
  platform::Ref<platform::AudioSource> engineSource;
  platform::Ref<platform::AudioSource> skidSource;
  platform::Ref<CarController> car;
  platform::Ref<Drivetrain> drivetrain;

  // A child object "audio" playing `clip` in a loop, at volume 0.
  platform::AudioSource* CreateAudioSource(const platform::AudioClip& clip);

  void onStart() override;
  void onFrame() override;
};

}  // namespace simcar
