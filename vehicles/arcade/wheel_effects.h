#pragma once
// Tyre smoke, skid sound and skid trails of one wheel, switched by the car controller's
// wheel-spin check; and the trail object's own lifetime once it has been left on the road.
#include <limits>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/core/routine.h"

namespace platform {
class AudioSource;
class ParticleEmitter;
class Transform;
class WheelCollider;
}  // namespace platform

namespace Vehicles::Car {

// On each wheel-collider object of an arcade car.
class WheelEffects : public platform::Component {
 public:
  platform::Ref<platform::Transform> SkidTrailPrefab;  // copied for each skid
  // Common parent of the finished trails of every wheel of every car; made again after a scene
  // change has destroyed it.
  static platform::Ref<platform::Transform> skidTrailsDetachedParent;
  platform::Ref<platform::ParticleEmitter> skidParticles;  // the car's smoke, shared by its wheels

  bool skidding() const { return skidding_; }
  bool PlayingAudio() const { return playingAudio_; }
  platform::Transform* skidTrail() const { return m_SkidTrail.get(); }

  void EmitTyreSmoke();
  void PlayAudio();
  void StopAudio();
  platform::Routine StartSkidTrail();
  void EndSkidTrail();

  void onStart() override;

  static constexpr float kDetachedTrailLife = 10;  // seconds a finished trail stays at most

 private:
  bool skidding_ = false;
  bool playingAudio_ = false;
  platform::Ref<platform::AudioSource> m_AudioSource;
  platform::Ref<platform::Transform> m_SkidTrail;
  platform::Ref<platform::WheelCollider> m_WheelCollider;
};

// On the skid-trail template: once the trail hangs straight under the detached-trails parent, it
// asks to be removed after m_PersistTime (the earlier of that and the wheel's 10 s wins). A
// removed trail is switched off and kept for the next skid instead of being destroyed, so steady
// driving copies nothing.
class SkidTrail : public platform::Component {
 public:
  float m_PersistTime = 0;  // s
  void onStart() override;
  void onEnable() override;
  void onFrame() override;

  // Removal after `seconds` of game time; the earliest request wins.
  void retireAfter(float seconds);
  // A switched-off trail copied from this template, or null.
  static platform::Object* takeIdle(const platform::Transform& prefab);

 private:
  friend class WheelEffects;
  platform::Routine watchForDetach();
  platform::Ref<platform::Transform> template_;
  double retireAt_ = std::numeric_limits<double>::infinity();
  double seenTime_ = -std::numeric_limits<double>::infinity();

  // The switched-off trails, in the order a search from the front once met them (taking one moves
  // the last into its place), with each template's places kept sorted so the first of a template
  // is found without walking the others' trails. The place lists are sorted vectors that keep
  // their room, so a race in full swing puts trails away and takes them out without allocating.
  struct Idle {
    platform::Ref<SkidTrail> trail;
    const platform::Transform* template_;
  };
  static std::vector<Idle> idle_;
  static std::unordered_map<const platform::Transform*, std::vector<size_t>> idleAt_;
  static void reindexIdle();
};

}  // namespace Vehicles::Car
