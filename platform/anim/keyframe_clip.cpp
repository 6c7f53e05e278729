/*
 * Reads keyed transform poses from JSON and samples them onto a hierarchy of objects, blending
 * between the keys around a given time. There are two ways to pose: KeyframeClip::apply() searches
 * the raw keys and looks paths up on every call, while BoundClip::bind() sorts the keys into
 * per-path tracks with resolved targets that BoundClip::apply() then samples. Both choose and mix
 * keys by the same rules, so a change to one must be made in the other. advanceClipTime() moves
 * the playback time on separately; sampling neither advances nor wraps it.
 */
#include "platform/anim/keyframe_clip.h"

#include <cmath>

#include "platform/core/object.h"
#include "platform/data/registry.h"

namespace platform {

SKIDLINE_RECORD(KeyframeClip) {
  r.field("name", &KeyframeClip::name);
  r.field("length", &KeyframeClip::length);
  r.field("loop", &KeyframeClip::loop);
  r.field("speed", &KeyframeClip::speed);
  r.field("keys", &KeyframeClip::keys);
}

// Starts from a default key, so omitted fields keep their defaults. On failure `out` may be partly
// filled and `error` names the field.
bool TransformKey::fromJson(const nlohmann::json& j, TransformKey& out, std::string& error) {
  if (!j.is_object()) {
    error = "expected a key {path, time, position, rotation, scale}";
    return false;
  }
  out = TransformKey();
  for (auto& [k, v] : j.items()) {
    bool ok = true;
    if (k == "path") {
      if (!v.is_string()) {
        error = "path: expected a string";
        return false;
      }
      out.path = v.get<std::string>();
    } else if (k == "time") {
      if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0) {
        error = "time: expected a number of seconds, 0 or more";
        return false;
      }
      out.time = v.get<float>();
    } else if (k == "position") {
      // The flag records that the channel was authored and read; sampling passes over keys without
      // it, so a key holding just a rotation leaves position and scale alone.
      ok = out.hasPosition = readFloats(v, &out.position.x, 3, error);
    } else if (k == "rotation") {
      ok = out.hasRotation = readFloats(v, &out.rotation.x, 3, error);
    } else if (k == "scale") {
      ok = out.hasScale = readFloats(v, &out.scale.x, 3, error);
    } else {
      error = "unknown field '" + k + "' of a key";
      return false;
    }
    if (!ok) {
      error = k + ": " + error;
      return false;
    }
  }
  return true;
}

namespace {
enum class Channel { Position, Rotation, Scale };

bool has(const TransformKey& k, Channel c) {
  return c == Channel::Position ? k.hasPosition : (c == Channel::Rotation ? k.hasRotation : k.hasScale);
}

// The keys of `path` around `time` on one channel: the last at or before it and the first after it.
bool bracket(const std::vector<TransformKey>& keys, const std::string& path, Channel c, float time, const TransformKey*& before,
             const TransformKey*& after) {
  before = after = nullptr;
  for (const auto& k : keys) {
    if (k.path != path || !has(k, c)) continue;
    // On equal times the later-listed key wins here, but the first-listed wins as `after`. Two
    // keys A then B at 1 s therefore make a jump: at 0.9 s the pose heads for A, from 1 s it
    // starts at B.
    if (k.time <= time) {
      if (!before || k.time >= before->time) before = &k;
    } else if (!after || k.time < after->time) {
      after = &k;
    }
  }
  return before || after;
}

// Needs both keys, with `a` no later than `b`. Keys at 1 s and 3 s sampled at 1.5 s give 0.25; a
// span too small to divide by gives 1, which is b's value.
float blendFactor(const TransformKey* a, const TransformKey* b, float time) {
  float span = b->time - a->time;
  return span > 1e-6f ? (time - a->time) / span : 1.0f;
}
}  // namespace

void KeyframeClip::apply(Transform& root, float time) const {
  // Each path once, at its first key (no list built: clips are applied every frame).
  for (size_t i = 0; i < keys.size(); ++i) {
    const std::string& path = keys[i].path;
    bool seen = false;
    for (size_t j = 0; j < i && !seen; ++j) seen = keys[j].path == path;
    if (seen) continue;
    Transform* target = path.empty() ? &root : root.find(path);
    if (!target) continue;
    const TransformKey *a, *b;
    if (bracket(keys, path, Channel::Position, time, a, b)) {
      // With keys on just one side of `time`, the nearest one is held, so the pose doesn't
      // extrapolate before the first key or after the last.
      if (a && b)
        target->setLocalPosition(lerp(a->position, b->position, blendFactor(a, b, time)));
      else
        target->setLocalPosition((a ? a : b)->position);
    }
    if (bracket(keys, path, Channel::Rotation, time, a, b)) {
      // The Euler angles become quaternions before mixing, so the turn is a slerp between
      // orientations and not a blend of separate angles.
      if (a && b)
        target->setLocalRotation(slerp(Quat::euler(a->rotation), Quat::euler(b->rotation), blendFactor(a, b, time)));
      else
        target->setLocalRotation(Quat::euler((a ? a : b)->rotation));
    }
    if (bracket(keys, path, Channel::Scale, time, a, b)) {
      if (a && b)
        target->setLocalScale(lerp(a->scale, b->scale, blendFactor(a, b, time)));
      else
        target->setLocalScale((a ? a : b)->scale);
    }
  }
}

namespace {
// Versions are unique across all bound clips, so a clip bound where another was is never taken
// for it.
uint64_t nextVersion() {
  static uint64_t last = 0;
  return ++last;
}

// The keys of a channel around `time`, as bracket() finds them among all keys.
bool bracketChannel(const std::vector<float>& times, float time, int& before, int& after) {
  before = after = -1;
  for (size_t i = 0; i < times.size(); ++i) {
    float k = times[i];
    if (k <= time) {
      if (before < 0 || k >= times[static_cast<size_t>(before)]) before = static_cast<int>(i);
    } else if (after < 0 || k < times[static_cast<size_t>(after)]) {
      after = static_cast<int>(i);
    }
  }
  return before >= 0 || after >= 0;
}

float channelBlend(const std::vector<float>& times, int a, int b, float time) {
  float ta = times[static_cast<size_t>(a)];
  float span = times[static_cast<size_t>(b)] - ta;
  return span > 1e-6f ? (time - ta) / span : 1.0f;
}

// `times` and `values` run in parallel. Returns false with `out` untouched when the channel has no
// keys, which lets the caller leave that part of the transform as it is.
template <class V, class Mix>
bool sampleChannel(const std::vector<float>& times, const std::vector<V>& values, float time, Mix mix, V& out) {
  if (times.size() == 1) {  // a held pose: the one key whatever the time
    out = values[0];
    return true;
  }
  int a, b;
  if (!bracketChannel(times, time, a, b)) return false;
  if (a >= 0 && b >= 0)
    out = mix(values[static_cast<size_t>(a)], values[static_cast<size_t>(b)], channelBlend(times, a, b, time));
  else
    out = values[static_cast<size_t>(a >= 0 ? a : b)];
  return true;
}
}  // namespace

// Copies what it needs from the clip, so later edits to its keys don't show until bind() is called
// again. Rotations are converted to quaternions here, once, to spare apply() the work.
void BoundClip::bind(const KeyframeClip& clip, Transform& root) {
  version_ = nextVersion();
  tracks_.clear();
  for (const TransformKey& k : clip.keys) {
    Track* track = nullptr;
    // Searched afresh for every key because emplace_back() may move the tracks, which would leave
    // a pointer kept from an earlier key dangling.
    for (Track& t : tracks_)
      if (t.path == k.path) track = &t;
    if (!track) {
      track = &tracks_.emplace_back();
      track->path = k.path;
      Transform* target = k.path.empty() ? &root : root.find(k.path);
      track->target = target;
      track->found = target != nullptr;
    }
    if (k.hasPosition) {
      track->position.times.push_back(k.time);
      track->position.values.push_back(k.position);
    }
    if (k.hasRotation) {
      track->rotation.times.push_back(k.time);
      track->rotation.rotations.push_back(Quat::euler(k.rotation));
    }
    if (k.hasScale) {
      track->scale.times.push_back(k.time);
      track->scale.values.push_back(k.scale);
    }
  }
}

// True when an object that was once found has gone. apply() skips such a track without looking its
// path up again, so it takes a new bind() to recover. Paths never found don't count.
bool BoundClip::lost() const {
  for (const Track& t : tracks_)
    if (t.found && !t.target.get()) return true;
  return false;
}

void BoundClip::apply(Transform& root, float time) {
  for (Track& t : tracks_) {
    Transform* target = t.target.get();
    // A path that had no object at binding is retried on each call, so objects created later are
    // picked up.
    if (!target && !t.found) {
      target = t.path.empty() ? &root : root.find(t.path);
      t.target = target;
      t.found = target != nullptr;
      // The set of targets has changed, so the new version tells holders of lists gathered from
      // this clip that theirs are out of date.
      if (target) version_ = nextVersion();
    }
    if (!target) continue;
    auto lerp3 = [](Vec3 a, Vec3 b, float w) { return lerp(a, b, w); };
    Vec3 v;
    if (sampleChannel(t.position.times, t.position.values, time, lerp3, v)) target->setLocalPosition(v);
    Quat q;
    if (sampleChannel(
            t.rotation.times, t.rotation.rotations, time, [](Quat a, Quat b, float w) { return slerp(a, b, w); }, q))
      target->setLocalRotation(q);
    if (sampleChannel(t.scale.times, t.scale.values, time, lerp3, v)) target->setLocalScale(v);
  }
}

// Returns whether the clip is still playing. A speed or step that isn't finite counts as no
// movement, and a clip without a positive length stays at 0 and reports its loop flag.
bool advanceClipTime(const KeyframeClip& clip, float& time, float dt) {
  float step = dt * (std::isfinite(clip.speed) ? clip.speed : 0.0f);
  if (!std::isfinite(time)) time = 0;
  time += std::isfinite(step) ? step : 0.0f;
  float len = std::isfinite(clip.length) ? clip.length : 0.0f;
  if (len <= 0) {
    time = 0;
    return clip.loop;
  }
  if (clip.loop) {
    time = std::fmod(time, len);
    // fmod keeps the sign of the time, so backward play needs lifting into range: with length 2,
    // 0.25 less a step of 0.5 gives -0.25, then 1.75. Forward, 2.5 wraps to 0.5.
    if (time < 0) time += len;
    return true;
  }
  if (time < 0) time = 0;
  if (time >= len) {
    // Held exactly at the length, so sampling keeps showing the end pose.
    time = len;
    return false;
  }
  return true;
}

}  // namespace platform
