#pragma once
// The OpenAL Soft sound device. openDevice() opens the default output; openLoopback() opens a
// device that plays nothing but renders its mix on request (for measuring what the game plays).
#include <memory>
#include <string>

#include "platform/audio/audio_backend.h"

namespace platform {

class OpenAlBackend;

// Null when no device can be opened; `error` says why.
std::unique_ptr<OpenAlBackend> openAudioDevice(std::string& error);
std::unique_ptr<OpenAlBackend> openLoopbackAudioDevice(int sampleRate, std::string& error);

class OpenAlBackend : public AudioBackend {
 public:
  ~OpenAlBackend() override;
  // Loopback devices only: mixes `frames` stereo float frames into `out` (2 × frames floats).
  bool renderSamples(float* out, int frames);
  bool isLoopback() const;

  const char* name() const override { return "openal"; }
  bool hasDevice() const override { return true; }
  VoiceId openVoice() override;
  void closeVoice(VoiceId voice) override;
  void update(VoiceId voice, const VoiceSettings& settings) override;
  void start(VoiceId voice, const AudioClip& clip, float offsetSeconds) override;
  void stop(VoiceId voice) override;
  void setPaused(VoiceId voice, bool paused) override;
  void seek(VoiceId voice, float seconds) override;
  void startOneShot(VoiceId voice, const AudioClip& clip, float volumeScale) override;
  void setListener(Vec3 position, Quat rotation, Vec3 velocity) override;

  struct Impl;

 private:
  friend std::unique_ptr<OpenAlBackend> openAudioDevice(std::string&);
  friend std::unique_ptr<OpenAlBackend> openLoopbackAudioDevice(int, std::string&);
  explicit OpenAlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
