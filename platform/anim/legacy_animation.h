#pragma once
// Legacy animations: a set of named keyframed clips of which one plays at a time, each with its
// own playing time and speed that code may read and set.
#include <string>
#include <vector>

#include "platform/anim/keyframe_clip.h"
#include "platform/core/component.h"

namespace platform {

struct AnimationState {
  std::string name;
  float time = 0;    // seconds into the clip; setting it rewinds or skips
  float speed = 1;   // playback rate factor
  float length = 0;  // s
  bool playing = false;
  float normalizedTime() const { return length > 0 ? time / length : 0; }
};

class Animation : public Component {
 public:
  std::vector<KeyframeClip> clips;  // the first is the default clip
  bool playOnStart = true;

  // Plays the named clip (the default clip when empty), stopping the others. A clip that is
  // already playing carries on.
  bool play(const std::string& name = "");
  void stop();  // stops and rewinds every clip
  void stop(const std::string& name);
  bool isPlaying(const std::string& name) const;
  bool isPlaying() const;
  // The state of a clip; an unknown name logs an error and gives a scratch state.
  AnimationState& state(const std::string& name);
  bool hasClip(const std::string& name) const;

  void onCreate() override;
  void onStart() override;

  // Animation system side: one frame of `dt` scaled seconds.
  void update(float dt);

 private:
  void syncStates();
  std::vector<AnimationState> states_;
  AnimationState scratch_;
};

}  // namespace platform
