#include "settings/motion_blur_edge.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/data/registry.h"
#include "platform/render/material.h"

using namespace platform;

namespace {
constexpr float kMinRadius = 0.01f;
constexpr float kMaxRadius = 10.0f;
}  // namespace

void MotionBlurEdge::onCreate() { myTransform = Ref<Transform>(transform()); }

void MotionBlurEdge::onFixedStep() {
  // Authored limits are repaired here, where they are used.
  if (maxSpeed < 0) maxSpeed = 0;
  if (minSpeed < 0)
    minSpeed = 0;
  else if (minSpeed > maxSpeed)
    minSpeed = maxSpeed;

  Transform* t = myTransform.get();
  if (!t) return;
  Vec3 position = t->position();
  float step = Time::deltaTime();  // the fixed step's length
  // Only motion along the view counts, in either direction: reversing at speed blurs too.
  speed = step > 0 ? std::fabs(dot(t->forward(), position - lastPos)) / step : 0.0f;
  lastPos = position;

  float factor = 0;
  if (minSpeed != maxSpeed) factor = (speed - minSpeed) / (maxSpeed - minSpeed);
  // Also maps a NaN (from non-finite authored speeds) to no blur.
  speedFactor = factor > 0 ? std::min(factor, 1.0f) : 0.0f;
}

void MotionBlurEdge::onPostProcess(RenderImage& source, RenderImage& destination) {
  const int width = source.width(), height = source.height();
  Material* m = material();
  if (!m) {  // switched off: show the frame as it is
    Graphics::blit(source, destination);
    return;
  }
  if (!accumTexture || accumTexture->width() != width || accumTexture->height() != height) {
    // A new screen size starts a new history from the current frame.
    accumTexture = std::make_unique<RenderImage>(width, height, 0);
    Graphics::blit(source, *accumTexture);
  }
  m->enableKeyword(debugView ? kDebugKeyword : kNormalKeyword);
  m->disableKeyword(debugView ? kNormalKeyword : kDebugKeyword);

  endRadius = std::clamp(endRadius, kMinRadius, kMaxRadius);
  startRadius = std::clamp(startRadius, kMinRadius, kMaxRadius);

  const float w = static_cast<float>(width), h = static_cast<float>(height);
  Shader::setGlobalVector("_WindowsCorrection", Vec4(w, h, 0, 0));
  m->setTexture("_MainTex", accumTexture.get());
  m->setFloat("_AccumOrig", 1 - speedFactor * blurAmount);
  // The shader's ramp is distance * z - w: 0 at the inner radius, 1 at the outer one. Equal radii
  // divide by zero; the shader treats the resulting infinities as "no blur".
  float inner = startRadius * h * 0.5f;
  float outer = endRadius * h * 0.5f;
  float z = 1.0f / (outer - inner);
  m->setVector("_CenterPos", Vec4((centerOffsetX + 0.5f) * w, (centerOffsetY + 0.5f) * h, z, inner * z));
  m->setFloat("_TransitionCurve", transitionCurve);

  Graphics::blit(source, *accumTexture, m);
  Graphics::blit(*accumTexture, destination);
}

void MotionBlurEdge::onDisable() {
  ImageEffectBase::onDisable();
  accumTexture.reset();
}

SKIDLINE_REGISTER(MotionBlurEdge, "MotionBlurEdge") {
  r.field("shader", &MotionBlurEdge::shader);
  r.field("blurAmount", &MotionBlurEdge::blurAmount);
  r.field("endRadius", &MotionBlurEdge::endRadius);
  r.field("startRadius", &MotionBlurEdge::startRadius);
  r.field("minSpeed", &MotionBlurEdge::minSpeed);
  r.field("maxSpeed", &MotionBlurEdge::maxSpeed);
  r.field("centerOffsetX", &MotionBlurEdge::centerOffsetX);
  r.field("centerOffsetY", &MotionBlurEdge::centerOffsetY);
  r.field("transitionCurve", &MotionBlurEdge::transitionCurve);
  r.field("debugView", &MotionBlurEdge::debugView);
  r.field("speedFactor", &MotionBlurEdge::speedFactor);
  r.field("speed", &MotionBlurEdge::speed);
  r.field("lastPos", &MotionBlurEdge::lastPos);
}
