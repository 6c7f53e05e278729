/*
 * Holds the process-wide registry of shaders and global shader values, looks up material
 * properties, fills materials from scene JSON and hands full-screen draws to the current render
 * device. Registry, globals and blit counter share one table built on first use. With no current
 * device, shaders report as unsupported and blits are counted but draw nothing.
 */
#include "platform/render/material.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/core/component.h"
#include "platform/render/render_device.h"

namespace platform {

namespace {
struct ShaderTable {
  std::map<std::string, std::unique_ptr<Shader>> shaders;
  std::map<std::string, float> floats;
  std::map<std::string, Vec4> vectors;
  long blits = 0;
};
// A function-local static is constructed at the first call, so a static initialiser in another
// source file can register a shader whatever the initialisation order.
ShaderTable& table() {
  static ShaderTable t;
  return t;
}
}  // namespace

bool Shader::add(ShaderSource source) {
  // The key is copied from source.name before either branch moves source away.
  auto& slot = table().shaders[source.name];
  if (slot) {
    // Keep the object so pointers handed out earlier stay valid.
    *slot = Shader(std::move(source));
  } else {
    slot = std::make_unique<Shader>(std::move(source));
  }
  // The constant true lets a static bool be initialised with the call, which registers a shader at
  // start-up.
  return true;
}

const Shader* Shader::find(const std::string& name) {
  auto it = table().shaders.find(name);
  return it == table().shaders.end() ? nullptr : it->second.get();
}

bool Shader::hasKeyword(const std::string& keyword) const {
  return std::find(source_.keywords.begin(), source_.keywords.end(), keyword) != source_.keywords.end();
}

bool Shader::isSupported() const {
  RenderDevice* d = RenderDevice::current();
  return d && d->shaderSupported(*this);
}

void Shader::setGlobalFloat(const std::string& name, float value) { table().floats[name] = value; }
void Shader::setGlobalVector(const std::string& name, Vec4 value) { table().vectors[name] = value; }
// Uses find rather than [], which would insert a zero that globalFloats() then reports as a set
// value.
float Shader::getGlobalFloat(const std::string& name) {
  auto it = table().floats.find(name);
  return it == table().floats.end() ? 0.0f : it->second;
}
Vec4 Shader::getGlobalVector(const std::string& name) {
  auto it = table().vectors.find(name);
  return it == table().vectors.end() ? Vec4{} : it->second;
}
const std::map<std::string, float>& Shader::globalFloats() { return table().floats; }
const std::map<std::string, Vec4>& Shader::globalVectors() { return table().vectors; }

float Material::getFloat(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

Vec4 Material::getVector(const std::string& name) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? Vec4{} : it->second;
}

// A texture bound by procedural name has no image, so null does not prove the property is unset;
// hasProperty tells the two apart.
RenderImage* Material::getTexture(const std::string& name) const {
  auto it = textures_.find(name);
  return it == textures_.end() ? nullptr : it->second.image.get();
}

bool Material::hasProperty(const std::string& name) const {
  return floats_.count(name) || vectors_.count(name) || textures_.count(name);
}

void Graphics::blit(RenderImage& source, RenderImage& destination, Material* material, int pass) {
  ++table().blits;
  if (!source.isCreated()) source.create();
  if (!destination.isCreated()) destination.create();
  if (RenderDevice* d = RenderDevice::current()) d->blit(source, destination, material, pass);
}

long Graphics::blitCount() { return table().blits; }

bool Graphics::supportsImageEffects() { return RenderDevice::current() != nullptr; }

}  // namespace platform

namespace platform {

// A post-processing component that does not draw anything of its own passes the image on.
void Component::onPostProcess(RenderImage& source, RenderImage& destination) { Graphics::blit(source, destination); }

// Adds to whatever out already holds, one property at a time. On false, the entries read before
// the bad one are already set, so use out only after true.
bool Material::fromJson(const nlohmann::json& j, Material& out, std::string& error) {
  if (!j.is_object()) {
    error = "expected an object of shader property names to numbers or colours";
    return false;
  }
  for (auto& [name, v] : j.items()) {
    if (v.is_number()) {
      double d = v.get<double>();
      // Tested as a double before narrowing: 1e30 is well inside float range (about 3.4e38), so
      // the cast below cannot overflow.
      if (!std::isfinite(d) || std::fabs(d) > 1e30) {
        error = name + ": the number is out of range";
        return false;
      }
      out.setFloat(name, static_cast<float>(d));
    } else if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
      // Alpha starts at 1, so [1, 0.8, 0] becomes (1, 0.8, 0, 1).
      float c[4] = {0, 0, 0, 1};
      for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number() || !std::isfinite(v[i].get<double>()) || std::fabs(v[i].get<double>()) > 1e30) {
          error = name + ": expected numbers";
          return false;
        }
        c[i] = v[i].get<float>();
      }
      out.setVector(name, Vec4(c[0], c[1], c[2], c[3]));
    } else if (v.is_string() && name.size() > 3 && name.compare(name.size() - 3, 3, "Map") == 0) {
      // The size test above keeps the start position of compare from wrapping below zero on short
      // names; a name that is just "Map" is refused too.
      out.setTexture(name, v.get<std::string>());  // texture maps (_NormalMap, _EmissionMap) name a texture
    } else {
      error = name + ": expected a number, a list of 3 or 4 numbers, or for a ...Map a texture name";
      return false;
    }
  }
  return true;
}

}  // namespace platform
