#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/core/log.h"
#include "platform/data/store.h"

namespace platform {

Engine* Engine::current_ = nullptr;

Engine::Engine(std::unique_ptr<Clock> clock) : clock_(std::move(clock)), scenes_(*this) {
  clockStart_ = clock_->now();
  current_ = this;
  // Every callback list starts roomy so that steady frames do not allocate.
  for (auto& l : phases_) l.reserve(1024);
  pendingStarts_.reserve(1024);
  routines_.reserve(256);
  newRoutines_.reserve(64);
  calls_.reserve(256);
  newCalls_.reserve(64);
}

Engine::~Engine() {
  Engine* previous = current_ == this ? nullptr : current_;
  current_ = this;
  scenes_.reset();
  destroyAllObjects();
  // Routine frames go while their components' memory still exists (their locals may touch it).
  routines_.clear();
  newRoutines_.clear();
  calls_.clear();
  newCalls_.clear();
  timedDestroys_.clear();
  listsDirty_ = true;
  compactLists();
  objects_.clear();
  componentIndex_.clear();
  // Systems last: component destructors may still unregister from them.
  systems_.clear();
  current_ = previous;
}

void Engine::destroyAllObjects() {
  DispatchScope guard(*this);
  // onDestroy may create objects; a few rounds catch those too.
  for (int round = 0; round < 8; ++round) {
    std::vector<Object*> roots;
    for (auto& o : objects_)
      if (!o->destroyed_ && !o->transform().parent()) roots.push_back(o.get());
    if (roots.empty()) break;
    for (Object* o : roots) destroyNow(*o);
  }
}

Engine& Engine::current() { return *current_; }
Engine* Engine::currentOrNull() { return current_; }

// ---------------------------------------------------------------- objects

Object& Engine::createObject(const std::string& name, SceneId scene) {
  objects_.push_back(std::make_unique<Object>(*this, name, scene));
  objects_.back()->serial_ = nextObjectSerial_++;
  return *objects_.back();
}

Object& Engine::createObject(const std::string& name) {
  const SceneInfo& s = scenes_.activeScene();
  return createObject(name, s.id == kNoScene ? kPersistentScene : s.id);
}

void Engine::scheduleTimedDestroy(Ref<Object> object, Ref<Component> component, float delay) {
  if (std::isinf(delay)) return;  // never
  double due = time_.time + delay;
  // One entry per target: the earliest request wins.
  for (auto& t : timedDestroys_)
    if (t.object == object.get() && t.component == component.get()) {
      t.due = std::min(t.due, due);
      return;
    }
  timedDestroys_.push_back({std::move(object), std::move(component), due});
}

void Engine::destroy(Object& object, float delay) {
  if (object.destroyed_ || object.dying_) return;
  if (delay > 0) {  // NaN and negative delays destroy at the end of this frame
    scheduleTimedDestroy(Ref<Object>(object), nullptr, delay);
    return;
  }
  if (!object.pendingDestroy_) {
    object.pendingDestroy_ = true;
    destroyQueue_.push_back(&object);
  }
}

void Engine::destroy(Component& c, float delay) {
  if (c.destroyed_) return;
  if (delay > 0) {
    scheduleTimedDestroy(nullptr, Ref<Component>(c), delay);
    return;
  }
  if (std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), &c) != componentDestroyQueue_.end()) return;
  componentDestroyQueue_.push_back(&c);
}

void Engine::dontDestroyOnLoad(Object& object) {
  if (object.destroyed_) return;
  Object& root = object.transform().root().gameObject();
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->scene_ = kPersistentScene;
    for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
  }
  // Components still waiting for their scene to open are created with the next scene's objects.
}

void Engine::moveToScene(Object& root, SceneId scene) {
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->scene_ = scene;
    for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
  }
}

bool Engine::isLive(const Object& o) const { return !o.destroyed_ && (o.scene_ == kPersistentScene || scenes_.isOpen(o.scene_)); }

Object* Engine::find(const std::string& name) const {
  std::string_view path = name;
  bool rootOnly = !path.empty() && path.front() == '/';
  if (rootOnly) path.remove_prefix(1);
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  if (slash != std::string_view::npos && rest.empty()) return nullptr;  // "A/" names nothing
  for (auto& o : objects_) {
    if (!isLive(*o) || !o->activeInHierarchy() || o->name() != head) continue;
    if (rootOnly && o->transform().parent()) continue;
    if (rest.empty()) return o.get();
    if (Transform* t = o->transform().find(rest); t && t->gameObject().activeInHierarchy()) return &t->gameObject();
  }
  return nullptr;
}

Object* Engine::findWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (isLive(*o) && o->activeInHierarchy() && o->tag() == tag) return o.get();
  return nullptr;
}

std::vector<Object*> Engine::findObjectsWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (isLive(*o) && o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
  return out;
}

std::vector<Object*> Engine::liveObjects() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (isLive(*o)) out.push_back(o.get());
  return out;
}

std::vector<Object*> Engine::rootObjects(SceneId scene) const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (!o->destroyed_ && o->scene_ == scene && !o->transform().parent()) out.push_back(o.get());
  return out;
}

// ---------------------------------------------------------------- components

void Engine::componentAttached(Component& c) {
  Object& o = *c.object_;
  c.attachSerial_ = nextAttachSerial_++;
  if (o.destroyed_ || o.dying_) {
    // Too late to join: the component goes with its object, never called.
    c.destroyed_ = true;
    c.expireLifetime();
    componentDied(c);
    return;
  }
  componentIndex_.attached(c);
  if (!sceneLive(o.scene_))
    deferredCreation_.push_back(&c);
  else
    componentStateChanged(c);  // creates it now, or when its object first becomes active
}

void Engine::create(Component& c) {
  if (c.created_ || c.destroyed_) return;
  DispatchScope guard(*this);
  c.created_ = true;
  c.creationIndex_ = nextCreationIndex_++;
  for (auto& l : phases_) l.push_back(&c);
  c.onCreate();
  componentStateChanged(c);
}

void Engine::runCreation(SceneId /*scene*/) {
  DispatchScope guard(*this);
  // Everything whose scene is open now (the scene just activated, and hierarchies moved to the
  // kept-across-scenes set while they were being built) is created; the rest keeps waiting.
  std::vector<Component*> ready;
  std::vector<Component*> waiting;
  for (Component* c : deferredCreation_) {
    if (c->destroyed_) continue;
    (sceneLive(c->object_->scene_) ? ready : waiting).push_back(c);
  }
  deferredCreation_ = std::move(waiting);
  for (Component* c : ready) componentStateChanged(*c);
}

void Engine::componentStateChanged(Component& c) {
  Object& o = *c.object_;
  if (!c.created_) {
    // Creation (onCreate) waits until the object is active in an open scene.
    if (!c.destroyed_ && !o.destroyed_ && !o.dying_ && o.activeInHierarchy() && sceneLive(o.scene_)) create(c);
    return;
  }
  DispatchScope guard(*this);
  // Routines stop with their object's deactivation, even on a component that was disabled.
  if (!o.activeInHierarchy()) stopRoutines(c);
  bool want = c.enabled_ && !c.destroyed_ && o.activeInHierarchy() && !o.destroyed_ && !o.dying_;
  if (want && !c.enabledLive_) {
    c.enabledLive_ = true;
    c.onEnable();
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStarts_.push_back(&c);
    }
  } else if (!want && c.enabledLive_) {
    c.enabledLive_ = false;
    // A mere disable keeps routines running; the component's end stops them.
    if (c.destroyed_) stopRoutines(c);
    c.onDisable();
  }
}

void Engine::runStarts() {
  size_t n = pendingStarts_.size();
  if (n == 0) return;
  DispatchScope guard(*this);
  for (size_t i = 0; i < n; ++i) {
    Component* c = pendingStarts_[i];
    if (!c) continue;
    pendingStarts_[i] = nullptr;
    c->startQueued_ = false;
    if (c->started_ || c->destroyed_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->onStart();
  }
  pendingStarts_.erase(pendingStarts_.begin(), pendingStarts_.begin() + static_cast<long>(n));
}

void Engine::runPhase(Phase phase) {
  DispatchScope guard(*this);
  auto& list = phases_[static_cast<int>(phase)];
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c->started_ || c->skipsPhase(phase) || !c->enabledLive_) continue;
    switch (phase) {
      case Phase::FixedStep: c->onFixedStep(); break;
      case Phase::Frame: c->onFrame(); break;
      case Phase::LateFrame: c->onLateFrame(); break;
      case Phase::Gui: c->onGui(); break;
      case Phase::IkPass: c->onIkPass(); break;
      case Phase::Count: break;
    }
    if (c->skipsPhase(phase)) {
      dirtyPhases_ |= 1u << static_cast<int>(phase);
      listsDirty_ = true;
    }
  }
}

std::vector<Component*> Engine::postProcessors(const Object& cameraObject) const {
  std::vector<Component*> out;
  for (auto& c : cameraObject.components())
    if (!c->destroyed_ && c->isActiveAndEnabled() && c->wantsPostProcess()) out.push_back(c.get());
  return out;
}

// ---------------------------------------------------------------- routines and calls

void Engine::addRoutine(Component& owner, Routine routine) {
  DispatchScope guard(*this);
  Routine::Handle h = routine.handle();
  auto& list = iteratingRoutines_ ? newRoutines_ : routines_;
  list.push_back({&owner, owner.lifeToken(), std::move(routine)});
  // Runs at once up to its first wait; the slot may move meanwhile, the handle does not.
  resumeRoutine(h);
}

void Engine::resumeRoutine(Routine::Handle h) {
  if (!h || h.done()) return;
  h.promise().wait = WaitKind::None;
  h.resume();
}

void Engine::stopRoutines(const Component& owner) {
  for (auto& s : routines_)
    if (s.owner == &owner) s.owner = nullptr;
  for (auto& s : newRoutines_)
    if (s.owner == &owner) s.owner = nullptr;
}

void Engine::addCall(Component& owner, std::function<void()> fn, float delay, float rate, uintptr_t key) {
  if (!std::isfinite(delay)) return;
  double due = time_.time + std::max(0.0f, delay);
  newCalls_.push_back({&owner, owner.lifeToken(), std::move(fn), due, rate, key, false});
}

void Engine::cancelCalls(const Component& owner, uintptr_t key) {
  for (auto* list : {&calls_, &newCalls_})
    for (auto& s : *list)
      if (s.owner == &owner && (key == 0 || s.key == key)) s.cancelled = true;
}

bool Engine::hasCalls(const Component& owner, uintptr_t key) const {
  for (auto* list : {&calls_, &newCalls_})
    for (auto& s : *list)
      if (!s.cancelled && s.owner == &owner && (key == 0 || s.key == key)) return true;
  return false;
}

namespace {
bool routineReady(const Routine::promise_type& p, Engine& e) {
  switch (p.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame:
    case WaitKind::Frames: return e.frameCount() >= p.untilFrame;
    case WaitKind::ScaledSeconds: return Time::time() >= p.untilTime;
    case WaitKind::RealSeconds: return e.realtimeSinceStartup() >= p.untilTime;
    case WaitKind::Condition: return !p.condition || p.condition();
    case WaitKind::EndOfFrame: return false;
  }
  return false;
}
}  // namespace

void Engine::runCallsAndRoutines() {
  DispatchScope guard(*this);
  // Delayed and repeating calls.
  for (auto& c : newCalls_) calls_.push_back(std::move(c));
  newCalls_.clear();
  for (size_t i = 0; i < calls_.size(); ++i) {
    CallSlot& s = calls_[i];
    // A repeating call runs as often as its period fits into the time that passed (within
    // reason), so its count does not depend on the frame rate.
    for (int runs = 0; runs < 64 && !s.cancelled && !s.alive.expired() && time_.time >= s.due; ++runs) {
      if (s.rate > 0)
        s.due += std::max(s.rate, 1e-4f);
      else
        s.cancelled = true;
      // Calls scheduled meanwhile land in newCalls_ and nothing erases here, so `s` (and the
      // function it holds) stays put while it runs: no copy needed.
      s.fn();
    }
    if (!s.cancelled && time_.time >= s.due) s.due = time_.time + std::max(s.rate, 1e-4f);  // too far behind
  }
  std::erase_if(calls_, [](const CallSlot& s) { return s.cancelled || s.alive.expired(); });

  // Routines.
  iteratingRoutines_ = true;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineSlot& s = routines_[i];
    if (!s.owner || s.alive.expired() || s.routine.done()) continue;
    auto h = s.routine.handle();
    if (routineReady(h.promise(), *this)) resumeRoutine(h);
  }
  iteratingRoutines_ = false;
  for (auto& r : newRoutines_) routines_.push_back(std::move(r));
  newRoutines_.clear();
  std::erase_if(routines_, [](const RoutineSlot& s) { return !s.owner || s.alive.expired() || s.routine.done(); });
}

void Engine::runEndOfFrameRoutines() {
  DispatchScope guard(*this);
  iteratingRoutines_ = true;
  for (size_t i = 0; i < routines_.size(); ++i) {
    RoutineSlot& s = routines_[i];
    if (!s.owner || s.alive.expired() || s.routine.done()) continue;
    auto h = s.routine.handle();
    if (h.promise().wait == WaitKind::EndOfFrame) resumeRoutine(h);
  }
  iteratingRoutines_ = false;
  for (auto& r : newRoutines_) routines_.push_back(std::move(r));
  newRoutines_.clear();
}

// ---------------------------------------------------------------- destruction

void Engine::markDestroyTree(Object& o) {
  if (o.destroyed_ || o.dying_) return;
  if (!o.pendingDestroy_) {
    o.pendingDestroy_ = true;
    destroyQueue_.push_back(&o);
  }
}

void Engine::destroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  DispatchScope guard(*this);
  if (c.enabledLive_) {
    c.enabledLive_ = false;
    c.onDisable();
  }
  stopRoutines(c);
  if (c.created_) c.onDestroy();
  c.destroyed_ = true;
  c.expireLifetime();
  cancelCalls(c, 0);
  componentDied(c);
}

void Engine::componentDied(Component& c) {
  deadComponents_.push_back(&c);
  // A created component may still sit in any phase list; it must be out of them all before it is freed.
  if (c.created_) dirtyPhases_ = (1u << static_cast<int>(Phase::Count)) - 1;
  listsDirty_ = true;
}

void Engine::destroyNow(Object& root) {
  if (root.destroyed_ || root.dying_) return;
  DispatchScope guard(*this);
  std::vector<Object*> tree;
  auto gather = [&tree](Object& top) {
    std::vector<Object*> stack{&top};
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      if (o->destroyed_ || o->dying_) continue;
      o->dying_ = true;
      tree.push_back(o);
      for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
    }
  };
  gather(root);
  // Callbacks may hang new children under a dying object; those go in a further batch.
  for (size_t done = 0; done < tree.size();) {
    const size_t end = tree.size();
    for (size_t t = done; t < end; ++t)
      for (size_t i = 0; i < tree[t]->components_.size(); ++i) {
        Component& c = *tree[t]->components_[i];
        if (c.enabledLive_) {
          c.enabledLive_ = false;
          stopRoutines(c);
          c.onDisable();
        }
      }
    for (size_t t = done; t < end; ++t)
      for (size_t i = 0; i < tree[t]->components_.size(); ++i) destroyComponentNow(*tree[t]->components_[i]);
    for (size_t t = done; t < end; ++t) {
      for (auto& s : systems_) s->objectDestroyed(*tree[t]);
      tree[t]->destroyed_ = true;
      tree[t]->expireLifetime();
      deadObjects_.push_back(tree[t]);
    }
    done = end;
    for (size_t t = 0; t < tree.size(); ++t)
      for (Transform* c : tree[t]->transform().children())
        if (!c->gameObject().destroyed_ && !c->gameObject().dying_) gather(c->gameObject());
  }
  // Unhook the dead from parents that live on: the root's parent, or one a callback moved them under.
  for (Object* o : tree) {
    Transform& tr = o->transform();
    if (Transform* p = tr.parent_; p && !p->gameObject().destroyed_) {
      auto& sib = p->children_;
      sib.erase(std::remove(sib.begin(), sib.end(), &tr), sib.end());
      tr.parent_ = nullptr;
      tr.markStale();
    }
  }
  listsDirty_ = true;
}

void Engine::compactLists() {
  if (!listsDirty_ || dispatchDepth_ > 0) return;
  listsDirty_ = false;
  // Routine frames and dead components may run destructors; whatever they dirty waits for next time.
  DispatchScope guard(*this);
  compactingObjects_.swap(deadObjects_);
  compactingComponents_.swap(deadComponents_);
  const uint32_t phases = std::exchange(dirtyPhases_, 0);
  for (int p = 0; p < static_cast<int>(Phase::Count); ++p)
    if ((phases >> p) & 1u)
      std::erase_if(phases_[p], [p](Component* c) { return c->destroyed_ || c->skipsPhase(static_cast<Phase>(p)); });
  componentIndex_.compact(compactingComponents_);
  std::erase_if(pendingStarts_, [](Component* c) { return !c || c->destroyed_; });
  std::erase_if(deferredCreation_, [](Component* c) { return c->destroyed_; });
  std::erase_if(componentDestroyQueue_, [](Component* c) { return c->destroyed_; });
  std::erase_if(destroyQueue_, [](Object* o) { return o->destroyed_; });
  auto deadRoutine = [](const RoutineSlot& r) { return !r.owner || r.alive.expired() || r.routine.done(); };
  auto deadCall = [](const CallSlot& c) { return c.cancelled || c.alive.expired(); };
  if (!iteratingRoutines_) {
    std::erase_if(routines_, deadRoutine);
    std::erase_if(newRoutines_, deadRoutine);
  }
  std::erase_if(calls_, deadCall);
  std::erase_if(newCalls_, deadCall);

  // The dead are moved out first and freed after, so their destructors never run while a list
  // is being rewritten (a destructor may still create objects or unregister from a system).
  // Components of dead objects go with their objects.
  for (Component* c : compactingComponents_) {
    Object& o = *c->object_;
    if (o.destroyed_) continue;
    for (auto& slot : o.components_)
      if (slot.get() == c) freedComponents_.push_back(std::move(slot));
    std::erase(o.components_, nullptr);
  }
  if (!compactingObjects_.empty()) {
    // Objects stay in creation order, so only the part from the oldest dead one is rewritten.
    uint64_t oldest = UINT64_MAX;
    for (Object* o : compactingObjects_) oldest = std::min(oldest, o->serial_);
    auto from = std::lower_bound(objects_.begin(), objects_.end(), oldest,
                                 [](const std::unique_ptr<Object>& o, uint64_t serial) { return o->serial_ < serial; });
    for (auto it = from; it != objects_.end(); ++it)
      if ((*it)->destroyed_) freedObjects_.push_back(std::move(*it));
    objects_.erase(std::remove(from, objects_.end(), nullptr), objects_.end());
  }
  compactingObjects_.clear();
  compactingComponents_.clear();
  freedComponents_.clear();
  freedObjects_.clear();
}

void Engine::processDestruction() {
  DispatchScope guard(*this);
  if (!timedDestroys_.empty()) {
    for (auto& t : timedDestroys_) {
      if (time_.time < t.due) continue;
      if (Object* o = t.object.get()) markDestroyTree(*o);
      if (Component* c = t.component.get()) destroy(*c);
    }
    std::erase_if(timedDestroys_, [this](const TimedDestroy& t) { return (!t.object && !t.component) || time_.time >= t.due; });
  }
  // Callbacks may ask for more destruction; a few rounds settle it.
  for (int round = 0; round < 8 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    std::swap(componentDestroyQueue_, dyingComponents_);
    for (Component* c : dyingComponents_)
      if (!c->destroyed_) destroyComponentNow(*c);
    dyingComponents_.clear();
    std::swap(destroyQueue_, dyingObjects_);
    for (Object* o : dyingObjects_) destroyNow(*o);
    dyingObjects_.clear();
  }
}

void Engine::destroyScene(SceneId scene) {
  {
    DispatchScope guard(*this);
    // onDestroy may create objects in the dying scene; a few rounds catch those too.
    for (int round = 0; round < 8; ++round) {
      auto roots = rootObjects(scene);
      if (roots.empty()) break;
      for (Object* o : roots) destroyNow(*o);
    }
    std::erase_if(timedDestroys_, [](const TimedDestroy& t) { return !t.object && !t.component; });
  }
  compactLists();
}

// ---------------------------------------------------------------- the frame

void Engine::runFixedSteps() {
  const float step = timeSettings_.fixedDeltaTime;
  // Fixed steps catch up with scaled game time; with time scale 0 none run.
  int guard = 0;
  while (time_.fixedTime + step <= time_.time + 1e-7 && guard++ < 1000) {
    time_.fixedTime += step;
    time_.inFixedStep = true;
    runStarts();
    runPhase(Phase::FixedStep);
    for (auto& s : systems_) s->fixedStep(step);
    for (auto& s : systems_) s->afterFixedStep();
    time_.inFixedStep = false;
  }
  if (guard >= 1000) time_.fixedTime = time_.time;
}

void Engine::runFrame(double unscaledDt) {
  current_ = this;
  Log::setFrame(time_.frameCount);
  if (!std::isfinite(unscaledDt) || unscaledDt < 0) unscaledDt = 0;
  time_.unscaledDeltaTime = static_cast<float>(unscaledDt);
  time_.unscaledTime += unscaledDt;
  time_.deltaTime = std::min(static_cast<float>(unscaledDt), timeSettings_.maximumDeltaTime) * timeSettings_.timeScale;
  time_.time += time_.deltaTime;
  {
    DispatchScope guard(*this);
    // 1. Scene loads requested last frame, then background loads.
    scenes_.applyPending();
    scenes_.advanceBackgroundLoads();
    // 2. Input.
    for (auto& s : systems_) s->beginFrame();
    // 3. Fixed steps with physics and contacts.
    runFixedSteps();
    // 4. Frame step.
    runStarts();
    runPhase(Phase::Frame);
    // 5. Delayed calls and routines; then animation.
    runCallsAndRoutines();
    for (auto& s : systems_) s->afterFrame();
    // 6. Late step.
    runStarts();
    runPhase(Phase::LateFrame);
    // 7. Rendering, GUI passes, end-of-frame routines.
    for (auto& s : systems_) s->render();
    for (auto& s : systems_) s->guiBegin();
    runPhase(Phase::Gui);
    for (auto& s : systems_) s->guiEnd();
    for (auto& s : systems_) s->present();
    runEndOfFrameRoutines();
    // 8. Destruction and the persistent store.
    processDestruction();
  }
  compactLists();
  if (store_) store_->flushIfChanged();
  {
    DispatchScope guard(*this);
    for (auto& s : systems_) s->endFrame();
  }
  ++time_.frameCount;
}

}  // namespace platform
