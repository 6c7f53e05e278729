/*
 * Keeps one sound source's playback state and turns its control calls into commands for the audio
 * device. Calls such as play and stop change the state at once and, where the device must follow,
 * queue a command. Once a frame the audio system calls advance to move the clock, then passes the
 * pending commands to its backend in order and clears them. The source joins a system in onCreate
 * and leaves it in onDestroy or, at the latest, in the destructor.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/data/registry.h"

namespace platform {

SKIDLINE_REGISTER(AudioSource, "AudioSource") {
  r.field("clip", &AudioSource::clip);
  r.field("loop", &AudioSource::loop);
  r.field("playOnStart", &AudioSource::playOnStart);
  r.field("volume", &AudioSource::volume);
  r.field("pitch", &AudioSource::pitch);
  r.field("mute", &AudioSource::mute);
  r.field("spatial", &AudioSource::spatial);
  r.field("minDistance", &AudioSource::minDistance);
  r.field("maxDistance", &AudioSource::maxDistance);
  r.field("dopplerLevel", &AudioSource::dopplerLevel);
  r.method("Play", &AudioSource::play);
  r.method("Stop", &AudioSource::stop);
  r.method("Pause", &AudioSource::pause);
  r.method("UnPause", &AudioSource::unPause);
}

SKIDLINE_REGISTER(AudioListener, "AudioListener") {}

AudioSource::~AudioSource() {
  // remove clears system_, so this does nothing after onDestroy or once the system itself has
  // gone.
  if (system_) system_->remove(*this);
}

void AudioSource::onCreate() {
  // Room for a busy frame's commands (a restart, a stop and every one-shot), so queueing them
  // mid-race takes nothing from the heap.
  commands_.reserve(kMaxOneShots + 3);
  // With no system yet, the AudioSystem constructor adopts the source later.
  if (AudioSystem* s = engine().system<AudioSystem>()) s->add(*this);
}

void AudioSource::onEnable() {
  if (playOnStart) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::onDestroy() {
  stop();
  if (system_) system_->remove(*this);
}

void AudioSource::queue(Command c, AudioClip clipArg, float value) {
  // Without a system nothing would ever take the commands; the source's own state is enough.
  if (!system_) return;
  commands_.push_back({c, std::move(clipArg), value});
}

void AudioSource::play() {
  ++playCount_;
  // Only a setTime made while stopped counts here; calling play on a playing clip restarts it from
  // 0.
  float from = seekPending_ ? time_ : 0.0f;
  seekPending_ = false;
  playingClip_ = clip;
  paused_ = false;
  if (clip.empty()) {
    playing_ = false;
    time_ = 0;
    return;
  }
  from = std::clamp(from, 0.0f, std::max(0.0f, clip.length() - 1e-4f));
  playing_ = true;
  time_ = from;
  queue(Command::Start, clip, from);
}

void AudioSource::playOneShot(const AudioClip& shot, float volumeScale) {
  if (shot.empty()) return;
  ++oneShotCount_;
  if (static_cast<int>(oneShots_.size()) >= kMaxOneShots) oneShots_.erase(oneShots_.begin());  // the oldest gives way
  oneShots_.push_back({shot, std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 1.0f, 0});
  queue(Command::OneShot, shot, oneShots_.back().volumeScale);
}

void AudioSource::stop() {
  // Read before the state is cleared, so stopping a silent source queues nothing.
  bool wasSounding = playing_ || !oneShots_.empty();
  playing_ = false;
  paused_ = false;
  time_ = 0;
  seekPending_ = false;
  oneShots_.clear();
  if (wasSounding) queue(Command::Stop);
}

void AudioSource::pause() {
  if (!isPlaying() || paused_) return;
  paused_ = true;
  queue(Command::Pause);
}

void AudioSource::unPause() {
  if (!paused_) return;
  paused_ = false;
  queue(Command::Resume);
}

// A swapped clip reads as stopped at once, even before advance has noticed it.
bool AudioSource::isPlaying() const { return (playing_ && !clipChanged()) || !oneShots_.empty(); }

void AudioSource::setTime(float seconds) {
  if (!std::isfinite(seconds)) return;
  float len = (playing_ ? playingClip_ : clip).length();
  // Stays just short of the end: 5 s asked of a 1 s clip gives 0.9999 s.
  time_ = std::clamp(seconds, 0.0f, std::max(0.0f, len - 1e-4f));
  if (playing_)
    queue(Command::Seek, {}, time_);
  else
    seekPending_ = true;
}

void AudioSource::advance(float seconds) {
  if (!playing_ && oneShots_.empty()) return;  // silent: no clock runs
  if (clipChanged()) {                         // a new clip was assigned while playing: playback stops, as on a device
    playing_ = false;
    paused_ = false;
    time_ = 0;
    queue(Command::Stop);
  }
  if (paused_) return;
  // The clock cannot run backwards: a negative or non-finite pitch holds it still.
  float rate = std::isfinite(pitch) ? std::max(0.0f, pitch) : 0.0f;
  float step = std::max(0.0f, seconds) * rate;
  if (playing_) {
    float len = playingClip_.length();
    time_ += step;
    if (time_ >= len) {
      if (loop && len > 0) {
        // Keeps the overshoot so the loop stays in time: 1.02 s into a 1 s clip becomes 0.02 s.
        time_ = std::fmod(time_, len);
      } else {
        playing_ = false;
        time_ = 0;
      }
    }
  }
  for (auto& s : oneShots_) s.time += step;
  std::erase_if(oneShots_, [](const OneShot& s) { return s.time >= s.clip.length(); });
}

// The swap gives away the room reserved in onCreate too; clearCommands keeps it.
std::vector<AudioSource::PendingCommand> AudioSource::takeCommands() {
  std::vector<PendingCommand> out;
  out.swap(commands_);
  return out;
}

}  // namespace platform
