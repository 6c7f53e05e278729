/*
 * Hooks animation into the engine: static registrations add the system to each run and the
 * "animators" section to the dump. After each frame the legacy animations are updated before the
 * animators, so where both pose the same object the animator writes last. Both get the same frame
 * time, and whatever is inactive or disabled is skipped, so its clips stand still.
 */
#include "platform/anim/animation_system.h"

#include "platform/anim/animator.h"
#include "platform/anim/legacy_animation.h"
#include "platform/app/engine_setup.h"
#include "platform/core/object_path.h"

namespace platform {

namespace {
[[maybe_unused]] const bool kFactory = registerSystemFactory(SystemOrder::Animation, [](Engine& engine, const RunOptions&) {
  engine.addSystem(std::make_unique<AnimationSystem>(engine));
});
[[maybe_unused]] const bool kDump = registerDumpSection("animators", &AnimationSystem::dump);

const char* parameterKind(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "float";
}
}  // namespace

void AnimationSystem::afterFrame() {
  float dt = engine_.time().deltaTime;
  engine_.forEachOfType<Animation>([dt](Animation& a) {
    if (a.isActiveAndEnabled()) a.update(dt);
  });
  engine_.forEachOfType<Animator>([dt](Animator& a) {
    if (a.isActiveAndEnabled()) a.update(dt);
  });
}

nlohmann::json AnimationSystem::dump(Engine& engine) {
  nlohmann::json out = nlohmann::json::array();
  for (Animator* a : engine.findObjectsOfType<Animator>(true)) {
    if (a->destroyed()) continue;
    nlohmann::json layers = nlohmann::json::array();
    for (int l : a->layers())
      layers.push_back({{"layer", l}, {"state", a->currentState(l)}, {"normalizedTime", a->normalizedTime(l)}});
    nlohmann::json params = nlohmann::json::object();
    for (auto& [name, p] : a->parameters.values) {
      // Parameter values are stored as floats, so each is turned back into its declared type: an
      // Int holding 3.0 is dumped as 3, a set Trigger as true.
      switch (p.type) {
        case AnimatorParameterType::Float: params[name] = p.value; break;
        case AnimatorParameterType::Int: params[name] = static_cast<long long>(p.value); break;
        case AnimatorParameterType::Bool:
        case AnimatorParameterType::Trigger: params[name] = p.value != 0; break;
      }
    }
    nlohmann::json kinds = nlohmann::json::object();
    // The types are listed separately because the values alone cannot tell a bool from a trigger,
    // nor show which numbers are floats.
    for (auto& [name, p] : a->parameters.values) kinds[name] = parameterKind(p.type);
    out.push_back({{"path", objectPath(a->gameObject())},
                   {"enabled", a->enabled()},
                   {"layers", layers},
                   {"parameters", params},
                   {"parameterTypes", kinds}});
  }
  return out;
}

}  // namespace platform
