#pragma once
// What the audio system asks of a sound device: voices (one per audio source, with a few extra
// channels for one-shots on top) and a listener. The null device does nothing and never fails.
#include <memory>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

struct VoiceSettings {
  bool loop = false;
  float gain = 1;   // volume factor, 0 when muted
  float pitch = 1;  // playback rate factor
  bool spatial = true;
  Vec3 position;            // m, world
  Vec3 velocity;            // m/s, world, already scaled by the Doppler level
  float minDistance = 1;    // m
  float maxDistance = 500;  // m
};

class AudioBackend {
 public:
  using VoiceId = int;
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  virtual bool hasDevice() const = 0;

  virtual VoiceId openVoice() = 0;
  virtual void closeVoice(VoiceId voice) = 0;
  virtual void update(VoiceId voice, const VoiceSettings& settings) = 0;
  virtual void start(VoiceId voice, const AudioClip& clip, float offsetSeconds) = 0;
  virtual void stop(VoiceId voice) = 0;
  virtual void setPaused(VoiceId voice, bool paused) = 0;
  virtual void seek(VoiceId voice, float seconds) = 0;
  virtual void startOneShot(VoiceId voice, const AudioClip& clip, float volumeScale) = 0;
  virtual void setListener(Vec3 position, Quat rotation, Vec3 velocity) = 0;
};

std::unique_ptr<AudioBackend> makeNullAudioBackend();

}  // namespace platform
