#pragma once
// Tyre smoke, skid sound and skid trails of one wheel, switched by the car controller's
// wheel-spin check; and the trail object's own lifetime once it has been left on the road.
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
// asks to be removed after m_PersistTime (the earlier of that and the wheel's 10 s wins).
class SkidTrail : public platform::Component {
 public:
  float m_PersistTime = 0;
  void onStart() override;

 private:
  platform::Routine watchForDetach();
};

}  // namespace Vehicles::Car
