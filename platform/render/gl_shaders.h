/*
 * Holds vertex and fragment sources for the shadow, lit mesh, sky, copy, unlit and overlay passes,
 * for a caller to compile and link in pairs. The stages of a pair meet through varyings of equal
 * name and type, and vertex buffers meet them through fixed attribute locations, with position at
 * 0, uv at 2 and colour at 3 wherever they are used. Passes also feed each other: the lit shader
 * compares against shadow depth through uShadowMap and samples a reflection cube through uEnvMap,
 * so both must be filled before lit meshes are drawn. uShadowMatrix has to map the sun's view to
 * 0..1, because sunShadow uses the result directly as texture coordinates and depth.
 */
#pragma once
// Internal: the renderer's GLSL ES 3.00 programs. Pieces several programs share are macros so
// each program stays one string joined at compile time.
namespace platform::glsl {

// A macro rather than only a constant, because the preprocessor must paste the number into the
// shader text. The C++ kMaxLights and the GLSL constant of that name both come from it, so the two
// array sizes cannot drift apart. Keep it a plain number: a C++ constant's name would reach GLSL
// as an unknown word. Each slot costs three vec4 uniforms, 24 in all at 8. The fragment loop stops
// at uLightCount or at this limit, whichever is lower, so a count of 10 still lights with the
// first 8.
#define SKIDLINE_GLSL_MAX_LIGHTS 8
// Passes its argument through a second macro so that it is expanded before being quoted.
// SKIDLINE_GLSL_TEXT(SKIDLINE_GLSL_MAX_LIGHTS) first becomes SKIDLINE_GLSL_TEXT_OF(8) and then
// "8". With the # operator applied here directly, the shader would receive the macro's name
// instead of the number; the C++ would still build, and the error would show only when the driver
// compiles the lit fragment shader.
#define SKIDLINE_GLSL_TEXT(x) SKIDLINE_GLSL_TEXT_OF(x)
// Does the quoting; # takes its argument as written, without expanding it. The result is an
// ordinary string literal, which the compiler joins to its neighbours, giving the line "const int
// kMaxLights = 8;" in the lit fragment shader. The newline after it also sits in an ordinary
// literal, since inside a raw string a backslash and n would stay two characters. Macros expand
// where they are used, so this one must stay defined until the last use of SKIDLINE_GLSL_TEXT,
// which is why the #undefs wait until the end.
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
layout(location = 12) in vec4 aTangent;
)" SKIDLINE_GLSL_INSTANCE_MODEL R"(
layout(location = 8) in vec3 iNormal0;
layout(location = 9) in vec3 iNormal1;
layout(location = 10) in vec3 iNormal2;
layout(location = 11) in vec4 iColor;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uTexScale;
uniform float uTileMetres;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vTangent;
out vec2 vUv;
out vec4 vColor;
out vec4 vTint;
out vec4 vShadow;
void main() {
  mat4 model = instanceModel();
  vec4 world = model * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
  vTangent = vec4(mat3(model) * aTangent.xyz, aTangent.w);
  vUv = aUv;
  if (uTileMetres > 0.0) {
    // Box mapping in metres: the object's own axes stretched by its scale, projected along the
    // face's main axis, so a texture keeps its size on a block of any size.
    vec3 metres = aPos * vec3(length(model[0].xyz), length(model[1].xyz), length(model[2].xyz));
    vec3 a = abs(aNormal);
    vUv = (a.x >= a.y && a.x >= a.z ? metres.zy : a.z >= a.y ? metres.xy : metres.xz) / uTileMetres;
  }
  vUv *= uTexScale;
  vColor = aColor;
  vTint = iColor;
  vShadow = uShadowMatrix * world;
  gl_Position = uViewProj * world;
}
)";

// Physically based shading (metallic-roughness): colours and textures are sRGB and lit in linear
// light; a sky hemisphere and the captured reflection cube light what the sun does not reach; the result
// is tone mapped and written as sRGB, then fogged towards the horizon colour.
inline constexpr const char* kLitFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vTangent;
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
uniform sampler2D uNormalMap;
uniform sampler2D uEmissionMap;
uniform samplerCube uEnvMap;
uniform int uVertexAlpha;
uniform int uShadowOn;
uniform int uHasNormalMap;
uniform int uHasEmissionMap;
uniform sampler2DShadow uShadowMap;
uniform float uMetallic;
uniform float uRoughness;
uniform vec3 uEmission;
out vec4 fragColor;

const float PI = 3.14159265;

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

vec3 toLinear(vec3 c) { return pow(max(c, 0.0), vec3(2.2)); }

// A light's reflected radiance: GGX distribution, Smith visibility, Schlick Fresnel.
vec3 brdf(vec3 n, vec3 v, vec3 l, vec3 diffuse, vec3 f0, float rough) {
  vec3 h = normalize(l + v);
  float nl = max(dot(n, l), 0.0), nv = max(dot(n, v), 1e-3), nh = max(dot(n, h), 0.0), vh = max(dot(v, h), 0.0);
  float a = rough * rough, a2 = a * a;
  float d = a2 / (PI * pow(nh * nh * (a2 - 1.0) + 1.0, 2.0));
  float k = (rough + 1.0) * (rough + 1.0) / 8.0;
  float vis = 0.25 / ((nl * (1.0 - k) + k) * (nv * (1.0 - k) + k));
  vec3 f = f0 + (1.0 - f0) * pow(1.0 - vh, 5.0);
  return (diffuse * (1.0 - f) + d * vis * f * PI) * nl;
}

// A filmic curve: soft highlights, no clipped colour.
vec3 toneMap(vec3 c) { return clamp((c * (2.51 * c + 0.03)) / (c * (2.43 * c + 0.59) + 0.14), 0.0, 1.0); }

void main() {
  vec4 base = vTint * texture(uTex, vUv);
  if (uVertexAlpha == 1) base.a *= vColor.a; else base *= vColor;
  vec3 albedo = toLinear(base.rgb);
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  if (uHasNormalMap == 1 && dot(vTangent.xyz, vTangent.xyz) > 1e-8) {
    vec3 t = normalize(vTangent.xyz - n * dot(n, vTangent.xyz));
    vec3 b = cross(n, t) * (vTangent.w < 0.0 ? -1.0 : 1.0);
    vec3 m = texture(uNormalMap, vUv).xyz * 2.0 - 1.0;
    n = normalize(t * m.x + b * m.y + n * m.z);
  }
  vec3 v = normalize(uCameraPos - vWorld);
  float rough = clamp(uRoughness, 0.05, 1.0);
  float metal = clamp(uMetallic, 0.0, 1.0);
  vec3 diffuse = albedo * (1.0 - metal) / PI;
  vec3 f0 = mix(vec3(0.04), albedo, metal);

  // Sky light: the hemisphere for diffuse, the reflection cube (sky and scenery) for reflections,
  // never black in shade.
  // The sky's light, half desaturated: blue sky light tints shade, it does not paint it blue.
  vec3 skyLight = toLinear(mix(uSkyHorizon, uSkyTop, 0.4));
  skyLight = mix(vec3(dot(skyLight, vec3(0.3, 0.55, 0.15))), skyLight, 0.5);
  vec3 groundLight = toLinear(uGround) * 1.4;
  vec3 ambient = mix(groundLight, skyLight, n.y * 0.5 + 0.5) * 1.35;
  float nv = max(dot(n, v), 1e-3);
  vec3 fEnv = f0 + (max(vec3(1.0 - rough), f0) - f0) * pow(1.0 - nv, 5.0);
  vec3 r = reflect(-v, n);
  vec3 env = toLinear(textureLod(uEnvMap, r, rough * 5.0).rgb);
  vec3 color = albedo * (1.0 - metal) * ambient * (1.0 - fEnv) + env * fEnv * (1.0 - rough * 0.6);

  vec3 l = -uSunDir;
  if (dot(n, l) > 0.0) color += brdf(n, v, l, diffuse, f0, rough) * toLinear(uSunColor) * PI * sunShadow(n);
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
    if (dot(n, ld) > 0.0) color += brdf(n, v, ld, diffuse, f0, rough) * uLightColor[i].rgb * PI * att;
  }
  vec3 glow = uEmission;
  if (uHasEmissionMap == 1) glow *= toLinear(texture(uEmissionMap, vUv).rgb);
  color += glow * 1.5;
  vec3 shown = pow(toneMap(color), vec3(1.0 / 2.2));
  fragColor = vec4(fogged(shown, length(uCameraPos - vWorld)), base.a);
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

// The sky: a gradient with a sun disc and drifting clouds. uFace >= 0 draws one face of the
// reflection cube (directions from the cube map's own face layout) instead of the camera's view.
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
uniform int uFace;
out vec4 fragColor;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float clouds(vec2 p) {
  float v = 0.0, a = 0.5;
  for (int k = 0; k < 4; ++k) {
    v += a * noise(p);
    p = p * 2.03 + vec2(7.1, 3.7);
    a *= 0.5;
  }
  return v;
}

vec3 faceDirection(int face, vec2 st) {
  vec2 c = st * 2.0 - 1.0;
  if (face == 0) return vec3(1.0, -c.y, -c.x);
  if (face == 1) return vec3(-1.0, -c.y, c.x);
  if (face == 2) return vec3(c.x, 1.0, c.y);
  if (face == 3) return vec3(c.x, -1.0, -c.y);
  if (face == 4) return vec3(c.x, -c.y, 1.0);
  return vec3(-c.x, -c.y, -1.0);
}

void main() {
  vec3 dir;
  if (uFace >= 0) {
    dir = normalize(faceDirection(uFace, uv));
  } else {
    vec4 far = uInvViewProj * vec4(vClip, 1.0, 1.0);
    dir = normalize(far.xyz / far.w - uCameraPos);
  }
  float t = dir.y;
  vec3 c = t >= 0.0 ? mix(uSkyHorizon, uSkyTop, pow(t, 0.6)) : mix(uSkyHorizon, uGround, min(-t * 6.0, 1.0));
  float sun = max(dot(dir, -uSunDir), 0.0);
  if (t > 0.0) {
    vec2 p = dir.xz / (t + 0.08) * 1.6;
    float cover = smoothstep(0.48, 0.78, clouds(p));
    float lit = 0.85 + 0.15 * sun;
    c = mix(c, vec3(0.96, 0.97, 1.0) * lit, cover * smoothstep(0.0, 0.25, t) * 0.85);
  }
  c += uSunColor * (smoothstep(0.9992, 0.9996, sun) * 0.9 + pow(sun, 60.0) * 0.25);
  fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
)";

// Reads uv, so it links with kFullScreenVertex; that shader's vClip output simply goes unused. The
// vertex stage needs no buffer, only a draw of three vertices: ids 0, 1 and 2 give uv (0,0), (2,0)
// and (0,2), hence clip corners (-1,-1), (3,-1) and (-1,3), and the part left on screen has uv
// 0..1. The triangle lies on the far plane, so a strict less-than depth test against a buffer
// cleared to 1.0 would reject it. Texels pass through without tone mapping, gamma or a vertical
// flip.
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

// Fogs only the colour and keeps alpha, so transparent edges stay transparent while the visible
// part fades to the horizon. With uFog at (100, 300), a fragment 200 away is mixed half and half.
// No linear conversion happens here: the lit shader applies the same fogged() after its own
// conversion to sRGB, so both kinds of geometry end at the same horizon colour. vDist is
// interpolated from the vertices, whereas the lit shader measures distance per pixel, so the fog
// on a very large quad close to the camera is approximate.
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

// With uAlphaOnly at 1 the red channel serves as coverage: colour comes from the vertex alone, and
// a vertex alpha of 0.5 with a texel red of 0.5 gives 0.25. This suits single-channel textures,
// which sample as (r, 0, 0, 1) and would come out red and opaque under the plain product used for
// other values. Positions arrive from kOverlayVertex, which flips y because clip space points up:
// on an 800 by 600 uScreen, pixel (400, 150) lands at (0, 0.5). uScreen must be non-zero and in
// the same units as aPos. All vertices share one depth, so depth cannot order overlapping pieces.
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
