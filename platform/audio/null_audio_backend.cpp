/*
 * A backend for runs without sound, which accepts every call and does nothing beyond handing out
 * voice ids.
 */
#include "platform/audio/audio_backend.h"

namespace platform {

namespace {
// Plays nothing; the sources keep their own state, so nothing needs remembering here.
class NullAudioBackend : public AudioBackend {
 public:
  const char* name() const override { return "null"; }
  // This sends AudioSystem::present down its short path, where only the source clocks advance.
  bool hasDevice() const override { return false; }
  // Counts from 1, leaving 0 free as in the OpenAL backend, where it means no voice.
  VoiceId openVoice() override { return next_++; }
  void closeVoice(VoiceId) override {}
  void update(VoiceId, const VoiceSettings&) override {}
  void start(VoiceId, const AudioClip&, float) override {}
  void stop(VoiceId) override {}
  void setPaused(VoiceId, bool) override {}
  void seek(VoiceId, float) override {}
  void startOneShot(VoiceId, const AudioClip&, float) override {}
  void setListener(Vec3, Quat, Vec3) override {}

 private:
  VoiceId next_ = 1;
};
}  // namespace

std::unique_ptr<AudioBackend> makeNullAudioBackend() { return std::make_unique<NullAudioBackend>(); }

}  // namespace platform
