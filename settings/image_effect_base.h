#pragma once
// The base of full-screen image effects on a camera: it holds the effect's shader (by registered
// name), makes a material from it on first use and frees that material when the effect is
// disabled. When the renderer cannot run the shader the effect switches itself off (one warning).
// Without a GPU (the null renderer) the material is still made, so the effect keeps its state.
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/render/material.h"

class ImageEffectBase : public platform::Component {
 public:
  std::string shader;  // registered shader name

  bool wantsPostProcess() const override { return true; }
  void onDisable() override;

  // The effect's material, made on first use; null when the shader is unknown or unsupported
  // (the effect is then switched off).
  platform::Material* material();
  bool hasMaterial() const { return material_ != nullptr; }

 protected:
  explicit ImageEffectBase(std::string shaderName) : shader(std::move(shaderName)) {}

 private:
  std::unique_ptr<platform::Material> material_;
};
