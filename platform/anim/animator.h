#pragma once
// Animators: named states in layers, each a keyframed transform clip, a set of parameters
// (float, int, bool, trigger) that code and transitions read, and an inverse-kinematics pass.
//
// Each frame the animation system moves every enabled animator's current states on, poses the
// objects they key, calls onIkPass() on the components of the animator's object, and then moves
// the limbs named in `bones` towards the goals set there. A limb whose parent and grandparent lie
// below the animator's object (hand, forearm, upper arm; foot, shin, thigh) is solved as a
// two-bone chain: the two bones turn so the end reaches the goal (as far as they reach), bending
// in the plane of the limb's present bend or towards the hint; a limb without such a chain is
// pulled there. A goal's position weight blends between the animated pose and the goal, its
// rotation weight the end's world rotation. The look-at goal turns the `head` object to face its
// position by its weight. Goals and weights persist until changed.
//
// A state may blend poses by a float parameter: `blendParameter` names it and `motions` lists
// keyed poses at thresholds; the state shows the two motions either side of the value, mixed by
// where it lies between them. A transition with a `duration` cross-fades from the old state's
// pose to the new one over that many seconds.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/anim/keyframe_clip.h"
#include "platform/core/component.h"

namespace platform {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  AnimatorParameterType type = AnimatorParameterType::Float;
  float value = 0;  // bools and triggers hold 0 or 1
};

// Authored as {name: value}: a number is a float (a whole number written without a point is an
// int), true/false a bool, "trigger" a trigger, or {"type": "float|int|bool|trigger", "value": v}.
struct AnimatorParameters {
  std::map<std::string, AnimatorParameter> values;
  static bool fromJson(const nlohmann::json& j, AnimatorParameters& out, std::string& error);
};

// A transition leaves its state when every condition holds (and, with an exit time, once the
// state's normalised time has reached it). Modes: "if" (bool true or trigger set), "ifNot",
// "greater", "less", "equals", "notEqual" against `threshold`.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0;  // in the parameter's own units
};
struct AnimatorTransition {
  std::string to;
  std::vector<AnimatorCondition> conditions;
  float exitTime = -1;  // normalised time; negative means none
  float duration = 0;   // cross-fade, seconds
};

struct BlendMotion : KeyframeClip {
  float threshold = 0;  // blend parameter value at which this motion plays alone
};

struct AnimatorState : KeyframeClip {
  int layer = 0;
  std::vector<AnimatorTransition> transitions;
  std::string blendParameter;
  std::vector<BlendMotion> motions;  // in rising threshold order
};

// Object paths (below the animator's object) of the limbs the IK goals move.
struct AnimatorBones {
  std::string leftFoot, rightFoot, leftHand, rightHand, head;
};

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
// Where the knee or elbow of each goal's limb should point.
enum class AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

class Animator : public Component {
 public:
  std::vector<AnimatorState> states;  // the first state of each layer is where it starts
  AnimatorParameters parameters;
  AnimatorBones bones;
  bool enabledOnLoad = true;  // the authored "enabled"
  float speed = 1;            // playback rate factor on every layer

  // Plays `stateName` from normalizedTime (0 = its start) in `layer`, or with layer -1 in the
  // first layer that has a state of that name. An unknown state logs a warning and changes nothing.
  void play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
  // The state a layer is in ("" when the layer has none), its time in seconds and normalised.
  std::string currentState(int layer = 0) const;
  float stateTime(int layer = 0) const;
  float normalizedTime(int layer = 0) const;
  std::vector<int> layers() const;
  bool hasState(const std::string& stateName, int layer = -1) const;

  void setFloat(const std::string& name, float value);
  float getFloat(const std::string& name) const;
  void setInt(const std::string& name, int value);
  int getInt(const std::string& name) const;
  void setBool(const std::string& name, bool value);
  bool getBool(const std::string& name) const;
  void setTrigger(const std::string& name);
  void resetTrigger(const std::string& name);
  bool hasParameter(const std::string& name) const { return parameters.values.count(name) != 0; }

  // IK goals, meant to be set from onIkPass().
  void setIKPosition(AvatarIKGoal goal, Vec3 position);
  void setIKPositionWeight(AvatarIKGoal goal, float weight);
  void setIKRotation(AvatarIKGoal goal, Quat rotation);
  void setIKRotationWeight(AvatarIKGoal goal, float weight);
  Vec3 getIKPosition(AvatarIKGoal goal) const { return goals_[index(goal)].position; }
  Quat getIKRotation(AvatarIKGoal goal) const { return goals_[index(goal)].rotation; }
  float getIKPositionWeight(AvatarIKGoal goal) const { return goals_[index(goal)].positionWeight; }
  float getIKRotationWeight(AvatarIKGoal goal) const { return goals_[index(goal)].rotationWeight; }
  void setIKHintPosition(AvatarIKHint hint, Vec3 position);
  void setIKHintPositionWeight(AvatarIKHint hint, float weight);
  // True while a layer cross-fades into its current state.
  bool isInTransition(int layer = 0) const;
  void setLookAtPosition(Vec3 position) { lookAt_ = position; }
  void setLookAtWeight(float weight);
  // Plays a state from its start in the first layer that has it (for bindings and scripts).
  void playFromStart(const std::string& stateName) { play(stateName); }

  void onCreate() override;
  void onEnable() override;

  // Animation system side: one frame of `dt` scaled seconds.
  void update(float dt);

 private:
  struct LayerState {
    int layer = 0;
    int state = -1;                  // index into states
    float time = 0;                  // s into the state
    int from = -1;                   // the state being faded out, or -1
    float fromTime = 0;              // s into the faded-out state
    float fade = 0, fadeLength = 0;  // seconds into and of the cross-fade
  };
  struct Goal {
    Vec3 position;  // m, world
    Quat rotation;
    float positionWeight = 0, rotationWeight = 0;  // 0 .. 1
    Vec3 hint;                                     // m, world: where the knee or elbow points
    float hintWeight = 0;                          // 0 .. 1
  };
  struct PoseSample {
    Transform* target;
    Vec3 position, scale;  // m, local; factor per axis
    Quat rotation;
  };
  struct PoseMix {
    std::vector<Transform*> targets;
    std::vector<PoseSample> a, b;
    // The clips `targets` was last collected from, with their versions.
    const BoundClip *fromA = nullptr, *fromB = nullptr;
    uint64_t versionA = 0, versionB = 0;
    void collect(const BoundClip& clip);
    void capture(std::vector<PoseSample>& out) const;
    void write(float weight) const;
  };
  struct RestPose {
    Ref<Transform> bone;
    Vec3 position;  // m, local
    Quat rotation;
  };
  // The clips of a state bound to the objects below this one.
  struct BoundState {
    BoundClip clip;
    std::vector<BoundClip> motions;
  };
  // An IK bone's path bound to its object.
  struct BoundBone {
    Ref<Transform> target;
    bool found = false;
  };
  static int index(AvatarIKGoal g) { return static_cast<int>(g); }
  void bindClips();
  bool bindingLost() const;
  Transform* bone(int which);
  void setupLayers();
  LayerState* layerState(int layer);
  const LayerState* layerState(int layer) const;
  int findState(const std::string& name, int layer) const;
  AnimatorParameter* parameter(const std::string& name, const char* op);
  bool conditionHolds(const AnimatorCondition& c) const;
  void runTransitions(LayerState& ls);
  void restoreRestPoses();
  void applyState(const AnimatorState& s, BoundState& bound, float time);
  void applyLayer(const LayerState& ls);
  void applyIk();

  std::vector<LayerState> layers_;
  bool layersReady_ = false;
  Goal goals_[4];
  std::optional<Vec3> lookAt_;
  float lookAtWeight_ = 0;  // 0 .. 1
  std::vector<RestPose> restPoses_;
  PoseMix blendMix_, fadeMix_;
  std::vector<BoundState> bound_;  // per state; bound at the first update and when enabled
  bool bindPending_ = true;
  BoundBone bones_[5];  // left foot, right foot, left hand, right hand, head
  std::vector<std::string> warned_;
};

}  // namespace platform
