#pragma once
// Shaders and materials. A mesh renderer draws with the built-in lit shader; full-screen passes
// (post-processing) draw an image through a material made from a shader registered by name.
// Named properties become the shader's uniforms of the same name; keywords become #defines.
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/core/lifetime.h"
#include "platform/math/vector.h"
#include "platform/render/render_image.h"

namespace platform {

// A full-screen pass: the body of a GLSL ES 3.00 fragment shader. The engine puts in front of it
// the #version line, `precision highp float;`, a #define for every enabled keyword the shader
// offers, `in vec2 uv;` and `out vec4 fragColor;`; the body declares its own uniforms. A blit binds
// its source as `uniform sampler2D _MainTex;` (over any `_MainTex` the material sets, as a blit
// draws its source) and the destination's contents before the pass as `_DestTex` (for passes that
// accumulate), plus `_MainTex_TexelSize` = (1/width, 1/height, width, height). Other texture,
// float and vector properties, and the global ones, bind to uniforms of their names.
struct ShaderSource {
  std::string name;
  std::string fragment;
  std::vector<std::string> keywords;
};

class Shader {
 public:
  // Registers (or replaces) a shader; safe to call from static initialisers.
  static bool add(ShaderSource source);
  // A registered shader, or null (the caller logs what it was looking for).
  static const Shader* find(const std::string& name);

  const std::string& name() const { return source_.name; }
  const ShaderSource& source() const { return source_; }
  bool hasKeyword(const std::string& keyword) const;
  // False on the null renderer and when the source failed to compile.
  bool isSupported() const;

  // Values every pass sees unless its material sets the same name.
  static void setGlobalFloat(const std::string& name, float value);
  static void setGlobalVector(const std::string& name, Vec4 value);
  static float getGlobalFloat(const std::string& name);
  static Vec4 getGlobalVector(const std::string& name);
  static const std::map<std::string, float>& globalFloats();
  static const std::map<std::string, Vec4>& globalVectors();

  explicit Shader(ShaderSource s) : source_(std::move(s)) {}

 private:
  ShaderSource source_;
};

// A texture property: a procedural texture by name or a render image.
struct TextureBinding {
  std::string procedural;
  Ref<RenderImage> image;
};

class Material {
 public:
  Material() = default;
  explicit Material(const Shader* shader) : shader_(shader) {}

  const Shader* shader() const { return shader_; }
  void setShader(const Shader* s) { shader_ = s; }

  Color color;
  std::string texture;  // procedural texture name for the main texture

  void enableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void disableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool isKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) > 0; }
  const std::set<std::string>& keywords() const { return keywords_; }

  void setFloat(const std::string& name, float v) { floats_[name] = v; }
  void setVector(const std::string& name, Vec4 v) { vectors_[name] = v; }
  void setColor(const std::string& name, Color c) { vectors_[name] = Vec4(c.r, c.g, c.b, c.a); }
  void setTexture(const std::string& name, RenderImage* image) { textures_[name] = TextureBinding{{}, Ref<RenderImage>(image)}; }
  void setTexture(const std::string& name, const std::string& procedural) { textures_[name] = TextureBinding{procedural, {}}; }
  // 0 / zero / null when the property was never set.
  float getFloat(const std::string& name) const;
  Vec4 getVector(const std::string& name) const;
  RenderImage* getTexture(const std::string& name) const;
  bool hasProperty(const std::string& name) const;

  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Vec4>& vectors() const { return vectors_; }
  const std::map<std::string, TextureBinding>& textures() const { return textures_; }
  // Scene files set a mesh renderer's lit-shader properties as an object of names to numbers
  // (floats) or 3-4 number arrays (vectors): {"_TextureScale": 20, "_Emission": [1, 0.8, 0]};
  // names ending in "Map" take a texture name ({"_NormalMap": "..."}). Models set "_Metallic",
  // "_Roughness", "_NormalMap" and "_EmissionMap".
  static bool fromJson(const nlohmann::json& j, Material& out, std::string& error);

  bool hasCustomState() const {
    return shader_ || !keywords_.empty() || !floats_.empty() || !vectors_.empty() || !textures_.empty();
  }

 private:
  const Shader* shader_ = nullptr;
  std::set<std::string> keywords_;
  std::map<std::string, float> floats_;
  std::map<std::string, Vec4> vectors_;
  std::map<std::string, TextureBinding> textures_;
};

// Full-screen operations.
class Graphics {
 public:
  // Draws `source` into `destination` through the material's shader (a plain copy without one).
  // Images that are not created yet are created first. Nothing is drawn on the null renderer.
  static void blit(RenderImage& source, RenderImage& destination, Material* material = nullptr, int pass = 0);
  // How many blits ran since start (tests read it on the null renderer).
  static long blitCount();
  // False on the null renderer.
  static bool supportsImageEffects();
};

}  // namespace platform
