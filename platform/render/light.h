#pragma once
// Lights: one directional light (the sun) with shadows at the higher quality levels, plus point and
// spot lights, the brightest ones near the camera up to the renderer's per-frame limit.
#include "platform/core/component.h"

namespace platform {

enum class LightKind { Directional, Point, Spot };

class Light : public Component {
 public:
  LightKind kind = LightKind::Directional;
  Color color;
  float intensity = 1;   // factor on the colour
  float range = 10;      // m, point and spot lights
  float spotAngle = 30;  // full cone angle, degrees
  bool shadows = true;   // directional only; the quality level decides whether any are drawn

  static std::vector<Light*> allLights();  // enabled lights in the open scenes
};

}  // namespace platform
