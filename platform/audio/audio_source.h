#pragma once
// Sources play clips from their object's position; the listener hears them from the main camera.
// A source keeps its own playback state (playing, time, play count), so it reads the same with a
// real audio device and with none.
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"

namespace platform {

class AudioSystem;

class AudioSource : public Component {
 public:
  // Authored settings; code may change them at any time, the device follows each frame.
  AudioClip clip;
  bool loop = false;
  bool playOnStart = false;  // starts playing whenever the source becomes enabled
  float volume = 1;          // 0..1
  float pitch = 1;           // playback rate; 2 plays an octave higher and twice as fast
  bool mute = false;         // keeps playing, silently
  bool spatial = true;       // 3D position and distance fall-off; false plays flat
  float minDistance = 1;     // m: full volume up to here
  float maxDistance = 500;   // m: no further fall-off beyond here
  float dopplerLevel = 1;    // 0 turns the pitch shift from movement off

  ~AudioSource() override;

  // Plays the clip from its start (from the position set with setTime while stopped).
  void play();
  // Plays `shot` once on top of whatever the source plays, at volume × volumeScale.
  void playOneShot(const AudioClip& shot, float volumeScale = 1);
  void stop();  // stops the clip and every one-shot, rewinds
  void pause();
  void unPause();
  // The clip (or a one-shot) is sounding or paused mid-way; a changed clip stops playback.
  bool isPlaying() const;
  bool isPaused() const { return paused_ && isPlaying(); }
  // Playback position in seconds within the clip.
  float time() const { return time_; }
  void setTime(float seconds);
  // How many times play() started the clip, and how many one-shots were played.
  int playCount() const { return playCount_; }
  int oneShotCount() const { return oneShotCount_; }
  int activeOneShots() const { return static_cast<int>(oneShots_.size()); }

  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  // Audio system side.
  struct OneShot {
    AudioClip clip;
    float volumeScale = 1;  // factor
    float time = 0;         // s played
  };
  enum class Command { Start, Stop, Pause, Resume, OneShot, Seek };
  struct PendingCommand {
    Command command;
    AudioClip clip;
    float value = 0;  // start offset or seek position (s), or one-shot volume scale
  };
  // Advances the playback clock by `seconds` of real time.
  void advance(float seconds);
  std::vector<PendingCommand> takeCommands();
  // The commands waiting for the device; the system reads them, then clears them (keeping the room).
  const std::vector<PendingCommand>& pendingCommands() const { return commands_; }
  void clearCommands() { commands_.clear(); }
  const std::vector<OneShot>& oneShots() const { return oneShots_; }
  const AudioClip& playingClip() const { return playingClip_; }
  void attachSystem(AudioSystem* system) { system_ = system; }
  AudioSystem* system() const { return system_; }
  // Where the system keeps this source's voice (-1: none yet).
  int voiceSlot() const { return voiceSlot_; }
  void setVoiceSlot(int slot) { voiceSlot_ = slot; }

  static constexpr int kMaxOneShots = 4;

 private:
  void queue(Command c, AudioClip clipArg = {}, float value = 0);
  bool clipChanged() const { return playing_ && !(clip == playingClip_); }

  AudioSystem* system_ = nullptr;
  int voiceSlot_ = -1;
  AudioClip playingClip_;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;  // s into the playing clip
  bool seekPending_ = false;
  int playCount_ = 0;
  int oneShotCount_ = 0;
  std::vector<OneShot> oneShots_;
  std::vector<PendingCommand> commands_;
};

// The ears of the scene; the audio system hears from the first active listener, else from the
// object tagged "MainCamera".
class AudioListener : public Component {};

}  // namespace platform
