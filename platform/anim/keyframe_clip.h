#pragma once
// Keyframed transform clips shared by animators and legacy animations. A key sets any of a
// position, a rotation (Euler degrees) and a scale of the object at `path` below the animated
// object ("" is the object itself) at `time` seconds; values between keys are interpolated
// (positions and scales linearly, rotations along the shortest arc).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/lifetime.h"
#include "platform/core/transform.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

struct TransformKey {
  std::string path;
  float time = 0;  // s into the clip
  bool hasPosition = false, hasRotation = false, hasScale = false;
  Vec3 position;  // m, local to the parent
  Vec3 rotation;  // Euler degrees
  Vec3 scale{1, 1, 1};
  static bool fromJson(const nlohmann::json& j, TransformKey& out, std::string& error);
};

struct KeyframeClip {
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  float speed = 1;  // playback rate factor
  std::vector<TransformKey> keys;

  // Poses the objects under `root` as the clip has them at `time` seconds.
  void apply(Transform& root, float time) const;
};

// A clip bound to the objects it keys below one root, for posing every frame: each path looked
// up once, the keys of each object and channel in a list of their own, rotations as quaternions.
// It poses exactly as KeyframeClip::apply does. A path that finds nothing is looked up again at
// each apply; bind again when an object it poses is destroyed (see `lost`).
class BoundClip {
 public:
  void bind(const KeyframeClip& clip, Transform& root);
  void apply(Transform& root, float time);
  // True once an object it posed is gone.
  bool lost() const;
  // Changes whenever the objects it poses may have changed (bound again, one found late).
  uint64_t version() const { return version_; }
  // The objects it poses, in the order the clip first keys them (missing ones left out).
  template <class F>
  void forEachTarget(F&& fn) const {
    for (const Track& t : tracks_)
      if (Transform* target = t.target.get()) fn(*target);
  }

 private:
  struct Channel {
    std::vector<float> times;
    std::vector<Vec3> values;     // positions, scales
    std::vector<Quat> rotations;  // rotation keys
  };
  struct Track {
    std::string path;
    Ref<Transform> target;
    bool found = false;
    Channel position, rotation, scale;
  };
  std::vector<Track> tracks_;
  uint64_t version_ = 0;
};

// Moves a clip's clock on by `dt`; false when a clip that does not loop has reached its end.
bool advanceClipTime(const KeyframeClip& clip, float& time, float dt);

}  // namespace platform
