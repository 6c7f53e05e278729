#pragma once
// Runs the game's sound each frame: advances every source's playback clock, hands pending plays
// and stops to the device, and moves voices and the listener with their objects.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/core/engine.h"

namespace platform {

class AudioListener;
class AudioSource;

class AudioSystem : public EngineSystem {
 public:
  // Adopts every audio source already in the engine.
  AudioSystem(Engine& engine, std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  // A system on the default output device, or on the null device (with one warning) when none
  // opens or ALSOFT_DRIVERS=null.
  static std::unique_ptr<AudioSystem> withDefaultDevice(Engine& engine);

  AudioBackend& backend() { return *backend_; }
  bool hasDevice() const { return backend_->hasDevice(); }

  void add(AudioSource& source);
  void remove(AudioSource& source);
  const std::vector<AudioSource*>& sources() const { return sources_; }

  void present() override;

  // The dump section: path, clip, playing, playCount, volume, pitch, mute of every source.
  static nlohmann::json dump(Engine& engine);

 private:
  struct Voice {
    AudioSource* source;
    AudioBackend::VoiceId id;
    Vec3 lastPosition;  // m, world, for the source's velocity
    bool hasLastPosition = false;
  };
  Voice& voiceOf(AudioSource& s);  // opens one on first use
  Object* ears();
  void updateListener(float dt, Vec3& listenerVelocity);

  Engine& engine_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<AudioSource*> sources_;
  std::vector<Voice> voices_;
  Ref<AudioListener> listener_;
  Ref<Object> taggedEars_;
  Vec3 lastListenerPosition_;  // m, world
  bool hasListenerPosition_ = false;
};

}  // namespace platform
