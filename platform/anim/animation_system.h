#pragma once
// Moves every animator and legacy animation on once per frame, after the frame's scripts and
// routines, poses their objects and runs the animators' inverse-kinematics pass.
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace platform {

class AnimationSystem : public EngineSystem {
 public:
  explicit AnimationSystem(Engine& engine) : engine_(engine) {}
  void afterFrame() override;

  // The dump section: path, enabled, current state per layer and parameters of every animator.
  static nlohmann::json dump(Engine& engine);

 private:
  Engine& engine_;
};

}  // namespace platform
