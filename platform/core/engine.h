#pragma once
// The engine: owns scene objects and their components, runs the frame loop in a fixed order,
// keeps time, routines, delayed calls and timed destruction, and hosts the subsystems
// (input, physics, rendering, audio, animation) that plug into the loop.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_index.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"

namespace platform {

class Store;

// A subsystem hooks into fixed points of the frame. Every hook is optional.
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void beginFrame() {}             // read input: per-frame edges
  virtual void fixedStep(float /*dt*/) {}  // one physics step
  virtual void afterFixedStep() {}         // contact callbacks
  virtual void afterFrame() {}             // after onFrame and routines: animation, IK
  virtual void render() {}                 // cameras and post-processing
  virtual void guiBegin() {}               // around the immediate-mode GUI passes
  virtual void guiEnd() {}
  virtual void present() {}   // after the GUI: show the frame, play audio
  virtual void endFrame() {}  // after destruction
  virtual void objectDestroyed(Object& /*object*/) {}
};

// How the clock runs: set by the game (Time's setters) and by the runner's options.
struct TimeSettings {
  float fixedDeltaTime = 0.02f;          // s of scaled time per fixed step
  float timeScale = 1;                   // scaled seconds per real second; 0 stands the game still
  float maximumDeltaTime = 1.0f / 3.0f;  // s: a longer frame counts as this long (before scaling)
  int targetFrameRate = -1;              // frames per second the frame limiter aims at; -1 none
  int vSyncCount = 0;                    // display refreshes per frame; 0 off
};

// Where the clock stands: written only by the engine as frames run.
struct TimeState {
  float deltaTime = 0;          // s, scaled time the current frame added
  float unscaledDeltaTime = 0;  // s, real (simulated) time of the current frame
  double time = 0;              // s, scaled time since the start
  double unscaledTime = 0;      // s, real (simulated) time since the start
  double fixedTime = 0;         // s, scaled time the fixed steps have reached
  double sceneLoadTime = 0;     // s, scaled time at the last scene load
  long frameCount = 0;          // frames completed
  bool inFixedStep = false;     // a fixed step is running
};

class Engine {
 public:
  explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<SimulatedClock>());
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine components run in (one per process at a time).
  static Engine& current();
  static Engine* currentOrNull();

  // Runs one frame whose unscaled length is `unscaledDt` seconds. The clock is not advanced
  // here: whoever drives the frames advances a simulated clock (real time) as it sees fit.
  void runFrame(double unscaledDt);

  // Objects.
  Object& createObject(const std::string& name, SceneId scene);
  Object& createObject(const std::string& name = "Object");  // in the active scene
  // Destruction takes effect at the end of the frame, or once `delay` scaled seconds have passed;
  // of several requests for one target the earliest wins. An infinite delay never destroys.
  void destroy(Object& object, float delay = 0);
  void destroy(Component& component, float delay = 0);
  // Keeps the object's whole hierarchy (from its root) across scene loads.
  void dontDestroyOnLoad(Object& object);
  // Moves a root object and its descendants into another scene (used to bring a hierarchy built
  // in a staging scene into an open one; run runCreation for that scene afterwards).
  void moveToScene(Object& root, SceneId scene);
  // An active object by name. A path "A/B/C" finds C under B under an object A; a leading "/"
  // asks for A to be a root object.
  Object* find(const std::string& name) const;
  Object* findWithTag(const std::string& tag) const;
  std::vector<Object*> findObjectsWithTag(const std::string& tag) const;
  // Look-ups by type read the engine's per-type lists (scene order), never the whole scene.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (Component* c : componentsOfType<T>())
      if (eligible(*c, includeInactive)) return static_cast<T*>(c);
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : componentsOfType<T>())
      if (eligible(*c, includeInactive)) out.push_back(static_cast<T*>(c));
    return out;
  }
  // Calls fn(T&) for each live component of the type, in scene order, with no copy of the list;
  // components attached meanwhile wait for the next call.
  template <class T, class Fn>
  void forEachOfType(Fn&& fn, bool includeInactive = false) const {
    const std::vector<Component*>& list = componentsOfType<T>();
    const size_t n = list.size();
    for (size_t i = 0; i < n; ++i)
      if (Component* c = list[i]; eligible(*c, includeInactive)) fn(*static_cast<T*>(c));
  }
  // Every component of the type ever attached and not yet freed, destroyed and inactive included.
  template <class T>
  const std::vector<Component*>& componentsOfType() const {
    static_assert(std::is_base_of_v<Component, T>, "look-ups by type are for component types");
    return componentIndex_.list(typeQueryId<T>(), objects_);
  }
  // Every object in an open scene (or kept across scenes), in creation order.
  std::vector<Object*> liveObjects() const;
  std::vector<Object*> rootObjects(SceneId scene) const;
  bool isLive(const Object& o) const;
  bool eligible(const Component& c, bool includeInactive) const {
    const Object& o = c.gameObject();
    return !c.destroyed() && isLive(o) && (includeInactive || o.activeInHierarchy());
  }

  // Time: the settings are the game's to change, the state is the engine's.
  TimeSettings& timeSettings() { return timeSettings_; }
  const TimeSettings& timeSettings() const { return timeSettings_; }
  const TimeState& time() const { return time_; }
  // For code that calls onFixedStep by hand (tests, benchmarks): time then reads as in a fixed step.
  void setInFixedStep(bool inStep) { time_.inFixedStep = inStep; }
  Clock& clock() { return *clock_; }
  double realtimeSinceStartup() { return clock_->now() - clockStart_; }

  SceneManager& scenes() { return scenes_; }
  const SceneManager& scenes() const { return scenes_; }

  // Subsystems, run in the order they were added.
  template <class T>
  T& addSystem(std::unique_ptr<T> system) {
    T& ref = *system;
    systems_.push_back(std::move(system));
    return ref;
  }
  // Grows by one with every system added: a component that keeps what it found among the systems
  // looks again only when this changes.
  size_t systemCount() const { return systems_.size(); }
  template <class T>
  T* system() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Runs a callback phase over every eligible component (used by systems for GUI and IK passes).
  void runPhase(Phase phase);
  // Components that asked for post-processing on the given object, in order.
  std::vector<Component*> postProcessors(const Object& cameraObject) const;

  void setStore(Store* store) { store_ = store; }
  Store* store() const { return store_; }

  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  // Deferred creation: while a scene is being built, components wait for its activation.
  void runCreation(SceneId scene);
  void destroyScene(SceneId scene);
  void beginSceneTime() { time_.sceneLoadTime = time_.time; }

  // Internal.
  void componentAttached(Component& c);
  void componentStateChanged(Component& c);
  void addRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  void addCall(Component& owner, std::function<void()> fn, float delay, float rate, uintptr_t key);
  void cancelCalls(const Component& owner, uintptr_t key);
  bool hasCalls(const Component& owner, uintptr_t key) const;
  void resumeRoutine(Routine::Handle h);
  long frameCount() const { return time_.frameCount; }
  size_t phaseListSize(Phase p) const { return phases_[static_cast<int>(p)].size(); }

 private:
  struct RoutineSlot {
    const Component* owner;
    std::weak_ptr<char> alive;
    Routine routine;
  };
  struct CallSlot {
    const Component* owner;
    std::weak_ptr<char> alive;
    std::function<void()> fn;
    double due;  // s of game time
    float rate;  // s between repeats; 0 once
    uintptr_t key;
    bool cancelled;
  };
  struct TimedDestroy {
    Ref<Object> object;
    Ref<Component> component;
    double due;  // s of game time
  };
  // Held while user callbacks may be on the stack; lists are compacted (and the dead freed)
  // only when no dispatch is running, so no loop ever sees an entry vanish under it.
  struct DispatchScope {
    explicit DispatchScope(Engine& e) : engine(e) { ++engine.dispatchDepth_; }
    ~DispatchScope() { --engine.dispatchDepth_; }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
    Engine& engine;
  };

  void create(Component& c);
  bool sceneLive(SceneId scene) const { return scene == kPersistentScene || scenes_.isOpen(scene); }
  void scheduleTimedDestroy(Ref<Object> object, Ref<Component> component, float delay);
  void destroyAllObjects();
  void runStarts();
  void runFixedSteps();
  void runCallsAndRoutines();
  void runEndOfFrameRoutines();
  void processDestruction();
  void destroyNow(Object& o);
  void destroyComponentNow(Component& c);
  void compactLists();
  void componentDied(Component& c);
  void markDestroyTree(Object& o);

  static Engine* current_;
  std::unique_ptr<Clock> clock_;
  double clockStart_ = 0;  // s on the clock when the engine started
  TimeSettings timeSettings_;
  TimeState time_;
  SceneManager scenes_;
  std::vector<std::unique_ptr<Object>> objects_;
  mutable ComponentIndex componentIndex_;
  uint64_t nextObjectSerial_ = 1;
  uint64_t nextAttachSerial_ = 1;
  std::vector<Component*> phases_[static_cast<int>(Phase::Count)];
  std::vector<Component*> pendingStarts_;
  std::vector<Component*> deferredCreation_;
  std::vector<RoutineSlot> routines_;
  std::vector<RoutineSlot> newRoutines_;
  std::vector<CallSlot> calls_;
  std::vector<CallSlot> newCalls_;
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<Object*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<Object*> dyingObjects_;  // the queues swap into these while they are worked off
  std::vector<Component*> dyingComponents_;
  std::vector<std::unique_ptr<EngineSystem>> systems_;
  uint64_t nextCreationIndex_ = 1;
  // What compaction has to remove: the dead since the last one, and the phase lists they (or
  // components that stopped taking a phase) are in. Compaction touches only these, never the
  // whole scene; its spare lists keep their room between frames.
  std::vector<Object*> deadObjects_;
  std::vector<Component*> deadComponents_;
  uint32_t dirtyPhases_ = 0;
  std::vector<Object*> compactingObjects_;
  std::vector<Component*> compactingComponents_;
  std::vector<std::unique_ptr<Object>> freedObjects_;
  std::vector<std::unique_ptr<Component>> freedComponents_;
  bool listsDirty_ = false;
  bool quit_ = false;
  bool iteratingRoutines_ = false;
  int dispatchDepth_ = 0;
  Store* store_ = nullptr;
};

}  // namespace platform
