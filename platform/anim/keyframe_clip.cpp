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
    if (k.time <= time) {
      if (!before || k.time >= before->time) before = &k;
    } else if (!after || k.time < after->time) {
      after = &k;
    }
  }
  return before || after;
}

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
      if (a && b)
        target->setLocalPosition(lerp(a->position, b->position, blendFactor(a, b, time)));
      else
        target->setLocalPosition((a ? a : b)->position);
    }
    if (bracket(keys, path, Channel::Rotation, time, a, b)) {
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
    if (time < 0) time += len;
    return true;
  }
  if (time < 0) time = 0;
  if (time >= len) {
    time = len;
    return false;
  }
  return true;
}

}  // namespace platform
