/*
 * Makes an effect's material when it is first asked for, and drops it when the effect is disabled.
 */
#include "settings/image_effect_base.h"

#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/data/registry.h"

using namespace platform;

Material* ImageEffectBase::material() {
  // Once made, the material is returned without looking at the shader name again, so a changed
  // name takes effect only after onDisable() has dropped the old material.
  if (material_) return material_.get();
  const Shader* s = Shader::find(shader);
  std::string problem;
  if (!s) problem = "no shader named '" + shader + "' is registered";
  // With a GPU the renderer must be able to build the shader; the null renderer draws nothing.
  else if (Graphics::supportsImageEffects() && !s->isSupported())
    problem = "the renderer cannot run shader '" + shader + "'";
  if (!problem.empty()) {
    Log::warning(Registry::instance().typeName(*this) + " on '" + objectPath(gameObject()) + "': " + problem +
                 "; the effect is switched off");
    setEnabled(false);
    return nullptr;
  }
  material_ = std::make_unique<Material>(s);
  return material_.get();
}

void ImageEffectBase::onDisable() { material_.reset(); }
