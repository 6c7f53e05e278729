// The motion-blur pass: each new frame is mixed into the accumulated image, fully at the centre
// and less towards the edges, so that at speed the periphery keeps a trail of earlier frames.
#include "platform/render/material.h"
#include "settings/motion_blur_edge.h"

namespace {

const char* const kFragment = R"glsl(
uniform sampler2D _MainTex;     // the camera's new frame
uniform sampler2D _DestTex;     // the accumulated image before this pass
uniform float _AccumOrig;       // share of the new frame at full strength, 1 - speedFactor * blurAmount
uniform vec4 _CenterPos;        // centre in pixels (xy); ramp = distance * z - w
uniform float _TransitionCurve; // exponent of the falloff between the radii
uniform vec4 _WindowsCorrection; // image size in pixels: texture coordinates to pixels

// 0 inside the inner radius, 1 from the outer radius on, shaped by the transition curve.
float radialWeight() {
  vec2 pixel = uv * _WindowsCorrection.xy;
  float dist = distance(pixel, _CenterPos.xy);
  // Equal radii make z and w infinite (and their difference meaningless): no blur anywhere.
  if (!(abs(_CenterPos.z) < 1e30) || !(abs(_CenterPos.w) < 1e30)) return 0.0;
  float ramp = clamp(dist * _CenterPos.z - _CenterPos.w, 0.0, 1.0);
  return ramp > 0.0 ? pow(ramp, max(_TransitionCurve, 0.0)) : 0.0;
}

void main() {
  float weight = radialWeight();
#ifdef MOTIONBLUREDGE_DEBUG
  fragColor = vec4(vec3(weight), 1.0);
#else
  // Share of the new frame: 1 at the centre (sharp), _AccumOrig at full weight.
  float fresh = mix(1.0, clamp(_AccumOrig, 0.0, 1.0), weight);
  vec3 now = texture(_MainTex, uv).rgb;
  vec3 before = texture(_DestTex, uv).rgb;
  fragColor = vec4(mix(before, now, fresh), 1.0);
#endif
}
)glsl";

[[maybe_unused]] const bool kRegistered = platform::Shader::add(
    {MotionBlurEdge::kShaderName, kFragment, {MotionBlurEdge::kNormalKeyword, MotionBlurEdge::kDebugKeyword}});

}  // namespace
