#pragma once
// Small components of the bike levels: BikeSwitch hands input and the camera to one of several
// bikes, PoliceLights flashes a red and blue bar with a siren, RearLookAt keeps a model part
// pointed at another, and GizmoObject is a marker for the scene tools with no effect in the game.
#include <random>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class AudioSource;
class Light;
}  // namespace platform

class BikeSwitch : public platform::Component {
 public:
  std::vector<platform::Ref<platform::Transform>> Bikes;
  platform::Ref<platform::Transform> MyCamera;

  void CurrentBikeActive(int current);
};

class PoliceLights : public platform::Component {
 public:
  bool activeLight = true;
  float time = 20;  // pattern steps per second
  platform::Ref<platform::AudioSource> policeAudioSource;
  std::vector<platform::AudioClip> policeAudioClips;
  std::vector<platform::Ref<platform::Light>> RedLights, BlueLights;

  void onCreate() override;
  void onFrame() override;

  int step() const { return lightNum; }

 private:
  friend struct PoliceLightsFields;
  const platform::AudioClip* drawClip();
  void setAll(const std::vector<platform::Ref<platform::Light>>& lights, bool on);

  float timer = 0;  // 0..1 of the current flash
  int lightNum = 0;
};

class RearLookAt : public platform::Component {
 public:
  platform::Ref<platform::Transform> target;
  platform::Vec3 position;  // m, local offset of the point looked at

  void onFrame() override;
};

class GizmoObject : public platform::Component {
 public:
  platform::Color GColor{1, 1, 1, 1};
  float GSize = 1;  // m
};
