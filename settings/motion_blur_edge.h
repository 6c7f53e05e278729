#pragma once
// Speed motion blur on a camera: the faster the camera moves along its own forward axis, the more
// each new frame is blended into an accumulation image towards the screen edges, so the
// periphery smears while the centre stays sharp.
#include <memory>

#include "platform/core/lifetime.h"
#include "platform/math/vector.h"
#include "platform/render/render_image.h"
#include "settings/image_effect_base.h"

namespace platform {
class Transform;
}

class MotionBlurEdge : public ImageEffectBase {
 public:
  static constexpr const char* kShaderName = "MotionBlurEdge";
  static constexpr const char* kNormalKeyword = "MOTIONBLUREDGE_NORMAL";
  static constexpr const char* kDebugKeyword = "MOTIONBLUREDGE_DEBUG";

  MotionBlurEdge() : ImageEffectBase(kShaderName) {}

  float blurAmount = 0.8f;    // accumulation strength at full speed
  float endRadius = 0.5f;     // full strength from here (fraction of the image height)
  float startRadius = 0.2f;   // sharp inside this (fraction of the image height)
  float minSpeed = 10;        // m/s where the blur begins
  float maxSpeed = 60;        // m/s where it is full
  float centerOffsetX = 0;    // centre offset, fractions of the image width
  float centerOffsetY = 0;    // and height
  float transitionCurve = 1;  // exponent of the falloff between the radii
  bool debugView = false;     // shows the radial weight instead of the image

  float speedFactor = 0;                           // 0..1, strength from speed
  float speed = 0;                                 // last measured forward speed, m/s
  platform::Vec3 lastPos;                          // camera position at the previous measurement
  platform::Ref<platform::Transform> myTransform;  // the camera's own transform
  std::unique_ptr<platform::RenderImage> accumTexture;

  void onCreate() override;
  void onFixedStep() override;
  void onPostProcess(platform::RenderImage& source, platform::RenderImage& destination) override;
  void onDisable() override;
};
