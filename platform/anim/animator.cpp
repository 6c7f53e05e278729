/*
 * Runs one state machine per layer, poses objects from the current states' clips and then bends
 * limbs towards goals. update() is the frame's path: it rebinds clips if needed, undoes the last
 * limb changes, then for each layer advances time, tests transitions and writes the pose, and
 * finally lets the object's other components set goals before solving them. Layers are posed in
 * ascending order, so a higher one writes over objects a lower one also poses. States are known by
 * their index in `states`, and `bound_` runs parallel to it.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/data/registry.h"

namespace platform {

SKIDLINE_ENUM(AnimatorConditionMode, {{"if", AnimatorConditionMode::If},
                                      {"ifNot", AnimatorConditionMode::IfNot},
                                      {"greater", AnimatorConditionMode::Greater},
                                      {"less", AnimatorConditionMode::Less},
                                      {"equals", AnimatorConditionMode::Equals},
                                      {"notEqual", AnimatorConditionMode::NotEqual}});

SKIDLINE_RECORD(AnimatorCondition) {
  r.field("parameter", &AnimatorCondition::parameter);
  r.field("mode", &AnimatorCondition::mode);
  r.field("threshold", &AnimatorCondition::threshold);
}

SKIDLINE_RECORD(AnimatorTransition) {
  r.field("to", &AnimatorTransition::to);
  r.field("conditions", &AnimatorTransition::conditions);
  r.field("exitTime", &AnimatorTransition::exitTime);
  r.field("duration", &AnimatorTransition::duration);
}

SKIDLINE_RECORD(BlendMotion) {
  r.field("threshold", &BlendMotion::threshold);
  r.field("length", &KeyframeClip::length);
  r.field("loop", &KeyframeClip::loop);
  r.field("keys", &KeyframeClip::keys);
}

SKIDLINE_RECORD(AnimatorState) {
  r.field("name", &KeyframeClip::name);
  r.field("length", &KeyframeClip::length);
  r.field("loop", &KeyframeClip::loop);
  r.field("speed", &KeyframeClip::speed);
  r.field("keys", &KeyframeClip::keys);
  r.field("layer", &AnimatorState::layer);
  r.field("transitions", &AnimatorState::transitions);
  r.field("blendParameter", &AnimatorState::blendParameter);
  r.field("motions", &AnimatorState::motions);
}

SKIDLINE_RECORD(AnimatorBones) {
  r.field("leftFoot", &AnimatorBones::leftFoot);
  r.field("rightFoot", &AnimatorBones::rightFoot);
  r.field("leftHand", &AnimatorBones::leftHand);
  r.field("rightHand", &AnimatorBones::rightHand);
  r.field("head", &AnimatorBones::head);
}

SKIDLINE_REGISTER(Animator, "Animator") {
  r.field("states", &Animator::states);
  r.field("parameters", &Animator::parameters);
  r.field("bones", &Animator::bones);
  r.field("enabled", &Animator::enabledOnLoad);
  r.field("speed", &Animator::speed);
  r.method("Play", &Animator::playFromStart);
  r.method("SetTrigger", &Animator::setTrigger);
  r.method("ResetTrigger", &Animator::resetTrigger);
}

// A plain value implies its type: 3 makes an Int, 3.0 a Float, true a Bool. A float parameter that
// starts at a whole number therefore needs 1.0 or the {type, value} form, or setFloat() will cut
// off its fractions.
bool AnimatorParameters::fromJson(const nlohmann::json& j, AnimatorParameters& out, std::string& error) {
  if (!j.is_object()) {
    error = "expected {name: value}";
    return false;
  }
  static const std::pair<const char*, AnimatorParameterType> kTypes[] = {{"float", AnimatorParameterType::Float},
                                                                         {"int", AnimatorParameterType::Int},
                                                                         {"bool", AnimatorParameterType::Bool},
                                                                         {"trigger", AnimatorParameterType::Trigger}};
  // The old values go first, so after an error `out` holds just the entries accepted before it.
  out.values.clear();
  for (auto& [name, v] : j.items()) {
    AnimatorParameter p;
    const nlohmann::json* value = &v;
    if (v.is_object()) {
      auto t = v.find("type");
      if (t == v.end() || !t->is_string()) {
        error = name + ": expected a \"type\" of float, int, bool or trigger";
        return false;
      }
      bool known = false;
      for (auto& [n, type] : kTypes)
        if (*t == n) {
          p.type = type;
          known = true;
        }
      if (!known) {
        error = name + ": unknown parameter type '" + t->get<std::string>() + "'";
        return false;
      }
      auto val = v.find("value");
      static const nlohmann::json kZero = 0;
      // A missing "value" means 0. The default is static because `value` points to it.
      value = val == v.end() ? &kZero : &*val;
      if (!value->is_number() && !value->is_boolean()) {
        error = name + ": expected a number or true/false value";
        return false;
      }
      p.value = value->is_boolean() ? (value->get<bool>() ? 1.0f : 0.0f) : value->get<float>();
    } else if (v.is_boolean()) {
      p.type = AnimatorParameterType::Bool;
      p.value = v.get<bool>() ? 1.0f : 0.0f;
    } else if (v.is_number_integer()) {
      // Tested before is_number(), which is also true for integers.
      p.type = AnimatorParameterType::Int;
      p.value = v.get<float>();
    } else if (v.is_number()) {
      p.type = AnimatorParameterType::Float;
      p.value = v.get<float>();
    } else if (v == "trigger") {
      p.type = AnimatorParameterType::Trigger;
    } else {
      error = name + ": expected a number, true/false, \"trigger\" or {type, value}";
      return false;
    }
    // Checked after the conversion to float: 1e39 is a finite double but too large for a float.
    if (!std::isfinite(p.value)) {
      error = name + ": the value must be finite";
      return false;
    }
    // Brings the typed form to the same shape as the plain one: an Int of 2.7 becomes 2, a Bool of
    // 5 becomes 1.
    if (p.type == AnimatorParameterType::Int) p.value = std::trunc(p.value);
    if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger) p.value = p.value != 0 ? 1.0f : 0.0f;
    out.values[name] = p;
  }
  return true;
}

void Animator::onCreate() {
  // Layers are set up even if the animator starts disabled, so its states can be queried before it
  // is first enabled.
  setupLayers();
  if (!enabledOnLoad) setEnabled(false);
}

// Only marks the work; the lookup itself waits for the next update(), so repeated enabling costs
// one binding.
void Animator::onEnable() { bindPending_ = true; }

// Paths are looked up here, once, and not each frame: again when enabled, when the states change
// and when an object a clip poses is destroyed.
void Animator::bindClips() {
  bindPending_ = false;
  // Keeps the one-to-one match of indices that applyLayer() and applyState() rely on.
  bound_.resize(states.size());
  for (size_t i = 0; i < states.size(); ++i) {
    bound_[i].clip.bind(states[i], transform());
    bound_[i].motions.resize(states[i].motions.size());
    for (size_t m = 0; m < states[i].motions.size(); ++m) bound_[i].motions[m].bind(states[i].motions[m], transform());
  }
  // Forgets the limb bones too; bone() finds them again when needed.
  for (BoundBone& b : bones_) b = BoundBone();
}

bool Animator::bindingLost() const {
  if (bound_.size() != states.size()) return true;
  for (size_t i = 0; i < states.size(); ++i) {
    if (bound_[i].motions.size() != states[i].motions.size() || bound_[i].clip.lost()) return true;
    for (const BoundClip& m : bound_[i].motions)
      if (m.lost()) return true;
  }
  // Only a bone that was found can be lost. Counting one that never was would rebind every clip
  // each frame for a path that matches nothing.
  for (const BoundBone& b : bones_)
    if (b.found && !b.target.get()) return true;
  return false;
}

Transform* Animator::bone(int which) {
  // This order is the numbering applyIk() uses: 0 to 3 are the goals' limbs and 4 is the head.
  const std::string* paths[5] = {&bones.leftFoot, &bones.rightFoot, &bones.leftHand, &bones.rightHand, &bones.head};
  BoundBone& b = bones_[which];
  if (paths[which]->empty()) return nullptr;
  // A failed lookup is not remembered, so a bone that appears later is picked up by a later call.
  if (!b.found) {
    b.target = transform().find(*paths[which]);
    b.found = b.target.get() != nullptr;
  }
  return b.target.get();
}

void Animator::setupLayers() {
  // The first state listed for a layer is its starting state: with states on layers 0, 1, 0, layer
  // 0 starts in state 0 and layer 1 in state 1.
  layers_.clear();
  for (size_t i = 0; i < states.size(); ++i)
    if (!layerState(states[i].layer)) layers_.push_back({states[i].layer, static_cast<int>(i), 0});
  std::sort(layers_.begin(), layers_.end(), [](auto& a, auto& b) { return a.layer < b.layer; });
  layersReady_ = true;
}

Animator::LayerState* Animator::layerState(int layer) {
  for (auto& l : layers_)
    if (l.layer == layer) return &l;
  return nullptr;
}
const Animator::LayerState* Animator::layerState(int layer) const {
  for (auto& l : layers_)
    if (l.layer == layer) return &l;
  return nullptr;
}

std::vector<int> Animator::layers() const {
  std::vector<int> out;
  for (auto& l : layers_) out.push_back(l.layer);
  return out;
}

// A negative `layer` searches all layers. The lowest layer then wins, and within a layer the state
// listed first.
int Animator::findState(const std::string& name, int layer) const {
  int best = -1;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name != name) continue;
    if (layer >= 0 && states[i].layer != layer) continue;
    if (best < 0 || states[i].layer < states[static_cast<size_t>(best)].layer) best = static_cast<int>(i);
  }
  return best;
}

bool Animator::hasState(const std::string& stateName, int layer) const { return findState(stateName, layer) >= 0; }

void Animator::play(const std::string& stateName, int layer, float normalizedTime) {
  if (!layersReady_) setupLayers();
  int idx = findState(stateName, layer);
  // An unknown state changes nothing: the layer goes on with what it was playing.
  if (idx < 0) {
    Log::warning("Animator on '" + objectPath(gameObject()) + "' has no state '" + stateName + "'" +
                 (layer >= 0 ? " in layer " + std::to_string(layer) : ""));
    return;
  }
  const AnimatorState& s = states[static_cast<size_t>(idx)];
  LayerState* ls = layerState(s.layer);
  // A state added after the layers were set up can bring a new layer. The pointer is fetched again
  // because adding and sorting move the entries.
  if (!ls) {
    layers_.push_back({s.layer, idx, 0});
    std::sort(layers_.begin(), layers_.end(), [](auto& a, auto& b) { return a.layer < b.layer; });
    ls = layerState(s.layer);
  }
  ls->state = idx;
  float t = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
  // From share of the clip to seconds: 0.5 of a 2 s clip starts at 1 s. Negative shares start at
  // 0.
  ls->time = std::max(0.0f, t) * std::max(0.0f, s.length);
  advanceClipTime(s, ls->time, 0);  // wraps or clamps into the clip
}

std::string Animator::currentState(int layer) const {
  const LayerState* ls = layerState(layer);
  return ls && ls->state >= 0 ? states[static_cast<size_t>(ls->state)].name : std::string();
}

float Animator::stateTime(int layer) const {
  const LayerState* ls = layerState(layer);
  return ls ? ls->time : 0.0f;
}

// Returns 0 for a clip without length, whereas runTransitions() treats such a clip as finished.
float Animator::normalizedTime(int layer) const {
  const LayerState* ls = layerState(layer);
  if (!ls || ls->state < 0) return 0;
  float len = states[static_cast<size_t>(ls->state)].length;
  return len > 0 ? ls->time / len : 0.0f;
}

// Common lookup of the setters. Each missing name is warned about once per animator, whichever
// setter asks first, so a script that sets it every frame does not flood the log. The getters do
// not come through here and quietly give 0 or false.
AnimatorParameter* Animator::parameter(const std::string& name, const char* op) {
  auto it = parameters.values.find(name);
  if (it != parameters.values.end()) return &it->second;
  if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
    warned_.push_back(name);
    Log::warning("Animator on '" + objectPath(gameObject()) + "' has no parameter '" + name + "' (" + op + ")");
  }
  return nullptr;
}

void Animator::setFloat(const std::string& name, float value) {
  if (auto* p = parameter(name, "setFloat")) {
    // A value that is not finite leaves the old one in place; on an Int parameter 2.9 is stored as
    // 2.
    if (!std::isfinite(value)) return;
    p->value = p->type == AnimatorParameterType::Int ? std::trunc(value) : value;
  }
}
float Animator::getFloat(const std::string& name) const {
  auto it = parameters.values.find(name);
  return it == parameters.values.end() ? 0.0f : it->second.value;
}
void Animator::setInt(const std::string& name, int value) {
  if (auto* p = parameter(name, "setInt")) p->value = static_cast<float>(value);
}
int Animator::getInt(const std::string& name) const {
  float v = getFloat(name);
  // Converting a float outside int's range is undefined, so the ends are caught first.
  // 2147483647.0f rounds up to 2147483648, hence >= and not >. The minimum is written as a
  // subtraction because 2147483648 does not fit an int literal.
  return v >= 2147483647.0f ? 2147483647 : (v <= -2147483648.0f ? -2147483647 - 1 : static_cast<int>(v));
}
void Animator::setBool(const std::string& name, bool value) {
  if (auto* p = parameter(name, "setBool")) p->value = value ? 1.0f : 0.0f;
}
bool Animator::getBool(const std::string& name) const { return getFloat(name) != 0; }
// The trigger stays set until a transition that tests it is taken or resetTrigger() clears it, so
// it can wait several frames.
void Animator::setTrigger(const std::string& name) {
  if (auto* p = parameter(name, "setTrigger")) p->value = 1;
}
void Animator::resetTrigger(const std::string& name) {
  if (auto* p = parameter(name, "resetTrigger")) p->value = 0;
}

// Goals keep their last finite value; a bad one is ignored.
void Animator::setIKPosition(AvatarIKGoal goal, Vec3 position) {
  if (position.isFinite()) goals_[index(goal)].position = position;
}
void Animator::setIKRotation(AvatarIKGoal goal, Quat rotation) {
  if (rotation.isFinite()) goals_[index(goal)].rotation = rotation.normalized();
}
// NaN has to be caught first, since std::clamp would pass it through. It counts as no weight.
static float clampWeight(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }
void Animator::setIKPositionWeight(AvatarIKGoal goal, float weight) { goals_[index(goal)].positionWeight = clampWeight(weight); }
void Animator::setIKRotationWeight(AvatarIKGoal goal, float weight) { goals_[index(goal)].rotationWeight = clampWeight(weight); }
void Animator::setLookAtWeight(float weight) { lookAtWeight_ = clampWeight(weight); }

bool Animator::conditionHolds(const AnimatorCondition& c) const {
  auto it = parameters.values.find(c.parameter);
  // An unknown parameter fails every mode, IfNot and NotEqual included.
  if (it == parameters.values.end()) return false;
  float v = it->second.value;
  switch (c.mode) {
    case AnimatorConditionMode::If: return v != 0;
    case AnimatorConditionMode::IfNot: return v == 0;
    case AnimatorConditionMode::Greater: return v > c.threshold;
    case AnimatorConditionMode::Less: return v < c.threshold;
    case AnimatorConditionMode::Equals: return v == c.threshold;
    case AnimatorConditionMode::NotEqual: return v != c.threshold;
  }
  return false;
}

// Takes at most one transition per call: the first in the list whose exit time and conditions both
// hold, so their order is their priority.
void Animator::runTransitions(LayerState& ls) {
  if (ls.state < 0) return;
  const AnimatorState& s = states[static_cast<size_t>(ls.state)];
  for (const auto& tr : s.transitions) {
    // A negative exitTime means no waiting. Otherwise it is a share of the clip: 0.75 of a 2 s
    // clip holds the transition back until 1.5 s.
    if (tr.exitTime >= 0 && (s.length > 0 ? ls.time / s.length : 1.0f) < tr.exitTime) continue;
    // Without conditions this stays true, so the exit time alone decides.
    bool all = true;
    for (const auto& c : tr.conditions) all = all && conditionHolds(c);
    if (!all) continue;
    // The layer's own states come first, then any layer's. Without a target the loop moves on
    // before any trigger is used up.
    int to = findState(tr.to, ls.layer);
    if (to < 0) to = findState(tr.to, -1);
    if (to < 0) continue;
    // A transition uses up the triggers it tested.
    for (const auto& c : tr.conditions) {
      auto it = parameters.values.find(c.parameter);
      if (it != parameters.values.end() && it->second.type == AnimatorParameterType::Trigger) it->second.value = 0;
    }
    // The old state keeps its time and plays on while it fades out. A duration of 0 cuts at once.
    // A transition taken during a fade starts from the current state and drops the older one.
    ls.from = tr.duration > 0 ? ls.state : -1;
    ls.fromTime = ls.time;
    ls.fade = 0;
    ls.fadeLength = tr.duration;
    ls.state = to;
    ls.time = 0;
    return;
  }
}

// Puts back the local poses saved before the last limb solving. Without this, a bone that no clip
// poses would start from its solved pose and drift further each frame.
void Animator::restoreRestPoses() {
  for (const auto& r : restPoses_)
    if (Transform* t = r.bone.get()) {
      t->setLocalPosition(r.position);
      t->setLocalRotation(r.rotation);
    }
  restPoses_.clear();
}

void Animator::update(float dt) {
  if (!layersReady_) setupLayers();
  // Must come before the layers are posed, since they index `bound_` by state.
  if (bindPending_ || bindingLost()) bindClips();
  restoreRestPoses();
  float step = std::isfinite(dt * speed) ? dt * speed : 0.0f;
  for (auto& ls : layers_) {
    // The index can be out of date if `states` has shrunk since it was set.
    if (ls.state < 0 || static_cast<size_t>(ls.state) >= states.size()) continue;
    advanceClipTime(states[static_cast<size_t>(ls.state)], ls.time, step);
    if (ls.from >= 0) {
      advanceClipTime(states[static_cast<size_t>(ls.from)], ls.fromTime, step);
      // The fade runs on the scaled step, so `speed` shortens or stretches it along with the
      // clips.
      ls.fade += step;
      if (ls.fade >= ls.fadeLength) ls.from = -1;
    }
    // Tested after time has moved on and before posing, so a new state takes part in this same
    // frame. A fade starts at weight 0, which still shows the old pose and avoids a jump.
    runTransitions(ls);
    applyLayer(ls);
  }
  // The inverse-kinematics pass: the components on this object set goals, then the limbs follow.
  Object& self = gameObject();
  // Goes by index and reads the size each time, so the loop holds up if a component adds another
  // during its pass.
  for (size_t i = 0; i < self.components().size(); ++i) {
    Component* c = self.components()[i].get();
    if (c == this || !c->started() || !c->isActiveAndEnabled()) continue;
    c->onIkPass();
  }
  applyIk();
}

// Lists each object once, even if several clips pose it, so that write() blends it once.
void Animator::PoseMix::collect(const BoundClip& clip) {
  clip.forEachTarget([this](Transform& t) {
    if (std::find(targets.begin(), targets.end(), &t) == targets.end()) targets.push_back(&t);
  });
}

// Sample i belongs to targets[i]. The list must stay the same between the two captures and
// write().
void Animator::PoseMix::capture(std::vector<PoseSample>& out) const {
  out.clear();
  for (Transform* t : targets) out.push_back({t, t->localPosition(), t->localScale(), t->localRotation()});
}

void Animator::PoseMix::write(float w) const {
  for (size_t i = 0; i < targets.size(); ++i) {
    Transform& t = *targets[i];
    t.setLocalPosition(lerp(a[i].position, b[i].position, w));
    t.setLocalRotation(slerp(a[i].rotation, b[i].rotation, w));
    t.setLocalScale(lerp(a[i].scale, b[i].scale, w));
  }
}

void Animator::applyState(const AnimatorState& s, BoundState& bound, float time) {
  if (s.motions.empty()) {
    bound.clip.apply(transform(), time);
    return;
  }
  // Picks the two motions around the parameter, which needs them in ascending order of threshold.
  // With thresholds 0, 2 and 6 and a value of 3, `hi` stops at 2 and the weight is (3 - 2) / (6 -
  // 2) = 0.25 towards the last motion.
  float v = getFloat(s.blendParameter);
  size_t hi = 0;
  while (hi < s.motions.size() && s.motions[hi].threshold < v) ++hi;
  // At or below the first threshold, or above the last, one motion plays alone.
  if (hi == 0 || hi == s.motions.size()) {
    size_t i = hi == 0 ? 0 : s.motions.size() - 1;
    const BlendMotion& only = s.motions[i];
    bound.motions[i].apply(transform(),
                           only.loop && only.length > 0 ? std::fmod(time, only.length) : std::min(time, only.length));
    return;
  }
  const BlendMotion& a = s.motions[hi - 1];
  const BlendMotion& b = s.motions[hi];
  float span = b.threshold - a.threshold;
  float w = span > 1e-6f ? (v - a.threshold) / span : 1.0f;
  // Motions share the state's time but wrap or stop at their own length: at 2.5 s a looping 1 s
  // motion is at 0.5 s and one that does not loop is at its end.
  auto at = [time](const BlendMotion& m) {
    return m.loop && m.length > 0 ? std::fmod(time, m.length) : std::min(time, m.length);
  };
  BoundClip& boundA = bound.motions[hi - 1];
  BoundClip& boundB = bound.motions[hi];
  // The same two motions as last frame pose the same objects.
  if (blendMix_.fromA != &boundA || blendMix_.fromB != &boundB || blendMix_.versionA != boundA.version() ||
      blendMix_.versionB != boundB.version()) {
    blendMix_.targets.clear();
    blendMix_.collect(boundA);
    blendMix_.collect(boundB);
    blendMix_.fromA = &boundA;
    blendMix_.fromB = &boundB;
    blendMix_.versionA = boundA.version();
    blendMix_.versionB = boundB.version();
  }
  // Applying a clip writes straight to the objects, so the first pose has to be captured before
  // the second goes over it.
  boundA.apply(transform(), at(a));
  blendMix_.capture(blendMix_.a);
  boundB.apply(transform(), at(b));
  blendMix_.capture(blendMix_.b);
  blendMix_.write(w);
}

void Animator::applyLayer(const LayerState& ls) {
  const AnimatorState& to = states[static_cast<size_t>(ls.state)];
  BoundState& boundTo = bound_[static_cast<size_t>(ls.state)];
  if (ls.from < 0 || static_cast<size_t>(ls.from) >= states.size()) {
    applyState(to, boundTo, ls.time);
    return;
  }
  const AnimatorState& from = states[static_cast<size_t>(ls.from)];
  BoundState& boundFrom = bound_[static_cast<size_t>(ls.from)];
  // Needs a mix of its own: applyState() may use blendMix_ for either state and would overwrite
  // the samples kept here.
  fadeMix_.targets.clear();
  for (const BoundState* st : {&boundFrom, &boundTo}) {
    fadeMix_.collect(st->clip);
    // Takes in all motions, since which of them will play is settled only inside applyState().
    for (const BoundClip& m : st->motions) fadeMix_.collect(m);
  }
  applyState(from, boundFrom, ls.fromTime);
  fadeMix_.capture(fadeMix_.a);
  applyState(to, boundTo, ls.time);
  fadeMix_.capture(fadeMix_.b);
  // A fade 0.1 s into 0.4 s gives the new state a weight of 0.25.
  fadeMix_.write(ls.fadeLength > 0 ? std::clamp(ls.fade / ls.fadeLength, 0.0f, 1.0f) : 1.0f);
}

bool Animator::isInTransition(int layer) const {
  const LayerState* ls = layerState(layer);
  return ls && ls->from >= 0;
}

void Animator::setIKHintPosition(AvatarIKHint hint, Vec3 position) {
  // A hint is stored with the goal of the same number, so applyIk() finds both in one entry.
  if (position.isFinite()) goals_[static_cast<int>(hint)].hint = position;
}
void Animator::setIKHintPositionWeight(AvatarIKHint hint, float weight) {
  goals_[static_cast<int>(hint)].hintWeight = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
}

namespace {
// Turns upper and lower so that the end of the chain reaches `goal` (or points at it when out of
// reach), keeping the bend in the plane through the chain's root, the goal and `bendTowards`.
void solveTwoBone(Transform& upper, Transform& lower, Transform& end, Vec3 goal, Vec3 bendTowards) {
  Vec3 a = upper.position(), b = lower.position(), c = end.position();
  float la = (b - a).magnitude(), lb = (c - b).magnitude();
  Vec3 toGoal = goal - a;
  float reach = toGoal.magnitude();
  // Without a bone length or a distance to the goal there is no direction to solve for, so the
  // pose stays.
  if (la < 1e-5f || lb < 1e-5f || reach < 1e-5f) return;
  Vec3 dir = toGoal / reach;
  // Two bones of 3 and 4 can span distances from 1 to 7. The small margin keeps the triangle from
  // going flat and the divisor below from reaching zero.
  float d = std::clamp(reach, std::fabs(la - lb) + 1e-4f, la + lb - 1e-4f);
  // The bend must be at right angles to the line to the goal. If the hint lies on that line, the
  // present bend is used, then the upper bone's up axis; if all fail, nothing is turned.
  Vec3 bend = projectOnPlane(bendTowards - a, dir);
  if (bend.sqrMagnitude() < 1e-10f) bend = projectOnPlane(b - a, dir);
  if (bend.sqrMagnitude() < 1e-10f) bend = projectOnPlane(upper.up(), dir);
  if (bend.sqrMagnitude() < 1e-10f) return;
  bend = bend.normalized();
  // Law of cosines: how far along the line the middle joint lies, then how far out from it. For
  // lengths 3 and 4 and a distance of 5, that is (9 - 16 + 25) / 10 = 1.8 along and 2.4 out.
  float along = (la * la - lb * lb + d * d) / (2 * d);
  float out = std::sqrt(std::max(la * la - along * along, 0.0f));
  Vec3 elbow = a + dir * along + bend * out;
  upper.setRotation((Quat::fromToRotation(b - a, elbow - a) * upper.rotation()).normalized());
  // Turning the upper bone has carried the end with it, so its position is read again before the
  // lower bone is aimed.
  Vec3 c1 = end.position();
  lower.setRotation((Quat::fromToRotation(c1 - elbow, a + dir * d - elbow) * lower.rotation()).normalized());
}
}  // namespace

void Animator::applyIk() {
  // Saves a bone only the first time, before it is changed. A limb sharing a bone with an earlier
  // one would otherwise save a pose that is already solved.
  auto remember = [this](Transform& t) {
    for (const auto& r : restPoses_)
      if (r.bone.get() == &t) return;
    restPoses_.push_back({Ref<Transform>(t), t.localPosition(), t.localRotation()});
  };
  for (int g = 0; g < 4; ++g) {
    const Goal& goal = goals_[g];
    if (goal.positionWeight <= 0 && goal.rotationWeight <= 0) continue;
    Transform* t = bone(g);
    if (!t) continue;
    Transform* lower = t->parent();
    Transform* upper = lower ? lower->parent() : nullptr;
    // The two-bone solution needs a parent and grandparent below the animator's own object, which
    // must not be turned. Otherwise the end bone is moved alone.
    bool chain = upper && upper != &transform() && upper->isChildOf(transform());
    if (chain) {
      // The chain's bones are posed afresh each frame by the clips, so remember them too.
      remember(*upper);
      remember(*lower);
    }
    remember(*t);
    if (goal.positionWeight > 0) {
      // Blends from the pose the clips gave: at weight 0.5 the limb aims halfway to the goal.
      Vec3 target = lerp(t->position(), goal.position, goal.positionWeight);
      if (chain) {
        // With a hint weight of 0 this is the joint's present position, which keeps the clip's
        // bend.
        Vec3 towards = lerp(lower->position(), goal.hint, goal.hintWeight);
        solveTwoBone(*upper, *lower, *t, target, towards);
      } else {
        t->setPosition(target);
      }
    }
    // Comes after the position, because solving the chain turns this bone along with its parents.
    if (goal.rotationWeight > 0) t->setRotation(slerp(t->rotation(), goal.rotation, goal.rotationWeight));
  }
  if (lookAt_ && lookAtWeight_ > 0) {
    if (Transform* head = bone(4)) {
      Vec3 dir = *lookAt_ - head->position();
      // A target right at the head gives no direction to look in.
      if (dir.sqrMagnitude() > 1e-8f) {
        remember(*head);
        head->setRotation(slerp(head->rotation(), Quat::lookRotation(dir, head->up()), lookAtWeight_));
      }
    }
  }
}

}  // namespace platform
