/*
 * Plays named keyframed clips on one object: play() marks a single state as playing, and update()
 * moves its clock on and poses the transform from the clip at the same index. states_ runs
 * parallel to the public clips list, which other code may edit at any time, so play(), state() and
 * update() call syncStates() before they use it. stop() and isPlaying() work on states_ as it
 * stands.
 */
#include "platform/anim/legacy_animation.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/data/registry.h"

namespace platform {

SKIDLINE_REGISTER(Animation, "Animation") {
  r.field("clips", &Animation::clips);
  r.field("playOnStart", &Animation::playOnStart);
  r.method("Play", static_cast<bool (Animation::*)(const std::string&)>(&Animation::play));
  r.method("Stop", static_cast<void (Animation::*)()>(&Animation::stop));
}

// When names match index by index, only the lengths are refreshed and references handed out by
// state() stay good. Any other difference replaces the vector, which ends those references.
void Animation::syncStates() {
  if (states_.size() == clips.size()) {
    bool same = true;
    for (size_t i = 0; i < clips.size() && same; ++i) same = states_[i].name == clips[i].name;
    if (same) {
      for (size_t i = 0; i < clips.size(); ++i) states_[i].length = clips[i].length;
      return;
    }
  }
  std::vector<AnimationState> fresh;
  for (const auto& c : clips) {
    AnimationState s;
    s.name = c.name;
    s.length = c.length;
    // The old state is found by name, so time, speed and playing survive clips being added,
    // removed or reordered, while the length is taken from the clip.
    for (const auto& old : states_)
      if (old.name == c.name) s = old, s.length = c.length;
    fresh.push_back(s);
  }
  states_ = std::move(fresh);
}

void Animation::onCreate() { syncStates(); }

void Animation::onStart() {
  if (playOnStart && !clips.empty()) play();
}

bool Animation::hasClip(const std::string& name) const {
  for (const auto& c : clips)
    if (c.name == name) return true;
  return false;
}

bool Animation::play(const std::string& name) {
  syncStates();
  if (clips.empty()) return false;
  const std::string& wanted = name.empty() ? clips.front().name : name;
  if (!hasClip(wanted)) {
    Log::warning("Animation on '" + objectPath(gameObject()) + "' has no clip '" + wanted + "'");
    return false;
  }
  // The wanted state keeps its time, so a time set through state() before play() is where the clip
  // begins; the one that was playing is rewound.
  for (auto& s : states_) {
    if (s.name == wanted) {
      s.playing = true;
    } else if (s.playing) {
      s.playing = false;
      s.time = 0;
    }
  }
  return true;
}

void Animation::stop() {
  for (auto& s : states_) s.playing = false, s.time = 0;
}

void Animation::stop(const std::string& name) {
  for (auto& s : states_)
    if (s.name == name) s.playing = false, s.time = 0;
}

bool Animation::isPlaying(const std::string& name) const {
  for (const auto& s : states_)
    if (s.name == name) return s.playing;
  return false;
}

bool Animation::isPlaying() const {
  for (const auto& s : states_)
    if (s.playing) return true;
  return false;
}

AnimationState& Animation::state(const std::string& name) {
  syncStates();
  for (auto& s : states_)
    if (s.name == name) return s;
  Log::error("Animation on '" + (alive() ? objectPath(gameObject()) : std::string("?")) + "' has no clip '" + name + "'");
  // One scratch state serves every unknown name, and the reset drops whatever an earlier caller
  // wrote into it.
  scratch_ = AnimationState();
  scratch_.name = name;
  return scratch_;
}

void Animation::update(float dt) {
  syncStates();
  for (size_t i = 0; i < states_.size(); ++i) {
    AnimationState& s = states_[i];
    if (!s.playing) continue;
    const KeyframeClip& clip = clips[i];
    // A speed that is not finite counts as 0: the clip keeps posing at its present time, and NaN
    // never gets into s.time.
    float step = dt * (std::isfinite(s.speed) ? s.speed : 0.0f);
    bool running = advanceClipTime(clip, s.time, step);
    clip.apply(transform(), s.time);
    if (!running) {  // a clip that does not loop holds its last pose and rewinds
      s.playing = false;
      s.time = 0;
    }
  }
}

}  // namespace platform
