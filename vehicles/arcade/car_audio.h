#pragma once
// The arcade car's engine sound: one clip, or four clips cross-faded by revs and throttle, pitched
// by the controller's revs. Sources exist only while the main camera is within reach.
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class AudioSource;
class Object;
}  // namespace platform

namespace Vehicles::Car {

class CarController;

enum class EngineAudioOptions { Simple = 0, FourChannel = 1 };

class CarAudio : public platform::Component {
 public:
  EngineAudioOptions engineSoundStyle = EngineAudioOptions::FourChannel;
  platform::AudioClip lowAccelClip, lowDecelClip, highAccelClip, highDecelClip;
  // Pitches are playback-rate factors.
  float pitchMultiplier = 1;
  float lowPitchMin = 1;  // at no revs
  float lowPitchMax = 6;  // at full revs
  float highPitchMultiplier = 0.25f;
  float maxRolloffDistance = 500;  // m: no engine sound beyond it
  float dopplerLevel = 1;          // factor; 0 no pitch shift from movement
  bool useDoppler = true;

  void StartSound();
  void StopSound();
  platform::AudioSource* SetUpEngineAudioSource(const platform::AudioClip& clip);

  void onFrame() override;

  bool startedSound() const { return m_StartedSound; }
  platform::AudioSource* lowAccel() const { return m_LowAccel.get(); }
  platform::AudioSource* lowDecel() const { return m_LowDecel.get(); }
  platform::AudioSource* highAccel() const { return m_HighAccel.get(); }
  platform::AudioSource* highDecel() const { return m_HighDecel.get(); }

 private:
  platform::Object* mainCamera();

  platform::Ref<platform::AudioSource> m_LowAccel, m_LowDecel, m_HighAccel, m_HighDecel;
  bool m_StartedSound = false;
  platform::Ref<CarController> m_CarController;
  platform::Ref<platform::Object> camera_;  // the main camera last found
};

}  // namespace Vehicles::Car
