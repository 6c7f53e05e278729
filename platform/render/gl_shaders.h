#pragma once
// Internal: the renderer's GLSL ES 3.00 programs. Pieces several programs share are macros so
// each program stays one string joined at compile time.
namespace platform::glsl {

#define SKIDLINE_GLSL_MAX_LIGHTS 8
#define SKIDLINE_GLSL_TEXT(x) SKIDLINE_GLSL_TEXT_OF(x)
#define SKIDLINE_GLSL_TEXT_OF(x) #x

// Point and spot lights per draw; the lit shader's arrays have this size.
constexpr int kMaxLights = SKIDLINE_GLSL_MAX_LIGHTS;

// The per-instance model matrix of instanced meshes, as four columns.
#define SKIDLINE_GLSL_INSTANCE_MODEL        \
  "layout(location = 4) in vec4 iModel0;\n" \
  "layout(location = 5) in vec4 iModel1;\n" \
  "layout(location = 6) in vec4 iModel2;\n" \
  "layout(location = 7) in vec4 iModel3;\n" \
  "mat4 instanceModel() { return mat4(iModel0, iModel1, iModel2, iModel3); }\n"

// Distance fog towards the horizon colour: none before uFog.x, full from uFog.y.
#define SKIDLINE_GLSL_FOG                                                           \
  "uniform vec2 uFog;\n"                                                            \
  "uniform vec3 uSkyHorizon;\n"                                                     \
  "vec3 fogged(vec3 color, float dist) {\n"                                         \
  "  float fog = clamp((dist - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);\n" \
  "  return mix(color, uSkyHorizon, fog);\n"                                        \
  "}\n"

// Lit meshes, instanced: per-instance model matrix, normal matrix and colour.
inline constexpr const char* kLitVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
)" SKIDLINE_GLSL_INSTANCE_MODEL R"(
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uTexScale;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vTint;
out vec4 vShadow;
void main() {
  vec4 world = instanceModel() * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vUv = aUv * uTexScale;
  vColor = aColor;
  vTint = iColor;
  vShadow = uShadowMatrix * world;
  gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kLitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vTint;
in vec4 vShadow;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform int uLightCount;
)" "const int kMaxLights = " SKIDLINE_GLSL_TEXT(SKIDLINE_GLSL_MAX_LIGHTS) ";\n" R"(
uniform vec4 uLightPos[kMaxLights];
uniform vec4 uLightColor[kMaxLights];
uniform vec4 uLightDir[kMaxLights];
uniform vec3 uSkyTop;
uniform vec3 uGround;
)" SKIDLINE_GLSL_FOG R"(
uniform sampler2D uTex;
uniform int uVertexAlpha;
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform float uGloss;
uniform vec3 uEmission;
out vec4 fragColor;

float sunShadow(vec3 n) {
  if (uShadowOn == 0) return 1.0;
  vec3 p = vShadow.xyz / vShadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0015 + 0.003 * (1.0 - abs(dot(n, uSunDir)));
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float s = 0.0;
  for (int y = -1; y <= 1; y += 2)
    for (int x = -1; x <= 1; x += 2)
      s += texture(uShadowMap, vec3(p.xy + vec2(x, y) * texel * 0.75, p.z - bias));
  return s * 0.25;
}

void main() {
  vec4 base = vTint * texture(uTex, vUv);
  if (uVertexAlpha == 1) base.a *= vColor.a; else base *= vColor;
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uCameraPos - vWorld);
  vec3 ambient = mix(uGround, mix(uSkyTop, uSkyHorizon, 0.5), n.y * 0.5 + 0.5) * 0.4;
  vec3 light = ambient;
  vec3 highlight = vec3(0.0);
  float shininess = mix(8.0, 96.0, uGloss);
  vec3 l = -uSunDir;
  float nl = max(dot(n, l), 0.0);
  if (nl > 0.0) {
    float sh = sunShadow(n);
    light += uSunColor * nl * sh;
    highlight += uSunColor * pow(max(dot(n, normalize(l + v)), 0.0), shininess) * uGloss * sh;
  }
  for (int i = 0; i < kMaxLights; ++i) {
    if (i >= uLightCount) break;
    vec3 d = uLightPos[i].xyz - vWorld;
    float dist = length(d);
    float range = max(uLightPos[i].w, 0.001);
    if (dist >= range) continue;
    vec3 ld = d / max(dist, 0.0001);
    float att = 1.0 - dist / range;
    att *= att;
    if (uLightColor[i].w > 0.5) {
      float c = dot(-ld, uLightDir[i].xyz);
      att *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.2), c);
    }
    float pl = max(dot(n, ld), 0.0);
    light += uLightColor[i].rgb * pl * att;
    highlight += uLightColor[i].rgb * pow(max(dot(n, normalize(ld + v)), 0.0), shininess) * uGloss * att;
  }
  vec3 color = base.rgb * light + highlight + uEmission;
  fragColor = vec4(fogged(color, length(uCameraPos - vWorld)), base.a);
}
)";

// Depth only, for the sun's shadow map.
inline constexpr const char* kShadowVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
)" SKIDLINE_GLSL_INSTANCE_MODEL R"(
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * instanceModel() * vec4(aPos, 1.0); }
)";

inline constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// Full-screen triangle; uv in 0..1 and the clip position for sky rays.
inline constexpr const char* kFullScreenVertex = R"(#version 300 es
precision highp float;
out vec2 uv;
out vec2 vClip;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  uv = p;
  vClip = p * 2.0 - 1.0;
  gl_Position = vec4(vClip, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 uv;
in vec2 vClip;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uSkyTop;
uniform vec3 uSkyHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vClip, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float t = dir.y;
  vec3 c = t >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(t, 0.6)) : mix(uSkyHorizon, uGround, min(-t * 6.0, 1.0));
  float sun = max(dot(dir, -uSunDir), 0.0);
  c += uSunColor * pow(sun, 400.0) * 0.8;
  fragColor = vec4(c, 1.0);
}
)";

inline constexpr const char* kCopyFragment = R"(#version 300 es
precision highp float;
in vec2 uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
)";

// Particles and sprites: world-space vertices with colour, unlit, fogged.
inline constexpr const char* kUnlitVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
out vec2 vUv;
out vec4 vColor;
out float vDist;
void main() {
  vUv = aUv;
  vColor = aColor;
  vDist = length(aPos - uCameraPos);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kUnlitFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in float vDist;
uniform sampler2D uTex;
)" SKIDLINE_GLSL_FOG R"(
out vec4 fragColor;
void main() {
  vec4 c = vColor * texture(uTex, vUv);
  fragColor = vec4(fogged(c.rgb, vDist), c.a);
}
)";

// The 2D overlay: pixel positions from the top left.
inline constexpr const char* kOverlayVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUv);
  fragColor = uAlphaOnly == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

#undef SKIDLINE_GLSL_FOG
#undef SKIDLINE_GLSL_INSTANCE_MODEL
#undef SKIDLINE_GLSL_TEXT_OF
#undef SKIDLINE_GLSL_TEXT
#undef SKIDLINE_GLSL_MAX_LIGHTS

}  // namespace platform::glsl
