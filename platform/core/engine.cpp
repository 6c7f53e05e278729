#include "platform/core/engine.h"

#include <algorithm>
#include <cmath>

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
  current_ = this;
  scenes_.reset();
  std::vector<Object*> all;
  for (auto& o : objects_)
    if (!o->destroyed_ && !o->transform().parent()) all.push_back(o.get());
  for (Object* o : all) destroyNow(*o);
  compactLists();
  routines_.clear();
  newRoutines_.clear();
  calls_.clear();
  newCalls_.clear();
  objects_.clear();
  systems_.clear();
  if (current_ == this) current_ = nullptr;
}

Engine& Engine::current() { return *current_; }
Engine* Engine::currentOrNull() { return current_; }

// ---------------------------------------------------------------- objects

Object& Engine::createObject(const std::string& name, SceneId scene) {
  objects_.push_back(std::make_unique<Object>(*this, name, scene));
  return *objects_.back();
}

Object& Engine::createObject(const std::string& name) {
  const SceneInfo& s = scenes_.activeScene();
  return createObject(name, s.id == kNoScene ? kPersistentScene : s.id);
}

void Engine::destroy(Object& object, float delay) {
  if (object.destroyed_) return;
  if (delay > 0 && std::isfinite(delay)) {
    timedDestroys_.push_back({Ref<Object>(object), time_.time + delay});
    return;
  }
  if (!object.pendingDestroy_) {
    object.pendingDestroy_ = true;
    destroyQueue_.push_back(&object);
  }
}

void Engine::destroy(Component& c) {
  if (c.destroyed_ || std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), &c) !=
                          componentDestroyQueue_.end())
    return;
  componentDestroyQueue_.push_back(&c);
}

void Engine::dontDestroyOnLoad(Object& object) {
  Object& root = object.transform().root().gameObject();
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->scene_ = kPersistentScene;
    for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
  }
}

bool Engine::isLive(const Object& o) const {
  return !o.destroyed_ && (o.scene_ == kPersistentScene || scenes_.isOpen(o.scene_));
}

Object* Engine::find(const std::string& name) const {
  size_t slash = name.find('/');
  std::string head = name.substr(0, slash);
  for (auto& o : objects_) {
    if (!isLive(*o) || !o->activeInHierarchy() || o->name() != head) continue;
    if (slash == std::string::npos) return o.get();
    if (Transform* t = o->transform().find(name.substr(slash + 1)); t && t->gameObject().activeInHierarchy())
      return &t->gameObject();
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
  SceneId s = c.object_->scene_;
  if (s == kPersistentScene || scenes_.isOpen(s)) create(c);
  else deferredCreation_.push_back(&c);
}

void Engine::create(Component& c) {
  if (c.created_ || c.destroyed_) return;
  c.created_ = true;
  c.creationIndex_ = nextCreationIndex_++;
  for (auto& l : phases_) l.push_back(&c);
  c.onCreate();
  componentStateChanged(c);
}

void Engine::runCreation(SceneId scene) {
  std::vector<Component*> mine;
  std::vector<Component*> rest;
  for (Component* c : deferredCreation_) (c->object_->scene_ == scene ? mine : rest).push_back(c);
  deferredCreation_ = std::move(rest);
  for (Component* c : mine) create(*c);
}

void Engine::componentStateChanged(Component& c) {
  bool want = c.enabled_ && c.created_ && !c.destroyed_ && c.object_->activeInHierarchy() &&
              !c.object_->destroyed_;
  if (want && !c.enabledLive_) {
    c.enabledLive_ = true;
    c.onEnable();
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      pendingStarts_.push_back(&c);
    }
  } else if (!want && c.enabledLive_) {
    c.enabledLive_ = false;
    // Routines stop with their object's deactivation or their component's end, not a mere disable.
    if (!c.object_->activeInHierarchy() || c.destroyed_) stopRoutines(c);
    c.onDisable();
  }
}

void Engine::runStarts() {
  size_t n = pendingStarts_.size();
  if (n == 0) return;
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
    if (c->skipsPhase(phase)) listsDirty_ = true;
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
  // Delayed and repeating calls.
  for (auto& c : newCalls_) calls_.push_back(std::move(c));
  newCalls_.clear();
  for (size_t i = 0; i < calls_.size(); ++i) {
    CallSlot& s = calls_[i];
    if (s.cancelled || s.alive.expired() || time_.time < s.due) continue;
    if (s.rate > 0) s.due += std::max(s.rate, 1e-4f);
    else s.cancelled = true;
    // The call may schedule more calls; those land in newCalls_, so `s` stays valid.
    auto fn = s.fn;
    fn();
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
  if (o.destroyed_) return;
  if (!o.pendingDestroy_) {
    o.pendingDestroy_ = true;
    destroyQueue_.push_back(&o);
  }
}

void Engine::destroyComponentNow(Component& c) {
  if (c.destroyed_) return;
  if (c.enabledLive_) {
    c.enabledLive_ = false;
    c.onDisable();
  }
  stopRoutines(c);
  if (c.created_) c.onDestroy();
  c.destroyed_ = true;
  c.expireLifetime();
  listsDirty_ = true;
}

void Engine::destroyNow(Object& root) {
  if (root.destroyed_) return;
  std::vector<Object*> tree;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (o->destroyed_) continue;
    tree.push_back(o);
    for (Transform* c : o->transform().children()) stack.push_back(&c->gameObject());
  }
  for (Object* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enabledLive_) {
        c.enabledLive_ = false;
        stopRoutines(c);
        c.onDisable();
      }
    }
  for (Object* o : tree)
    for (size_t i = 0; i < o->components_.size(); ++i) destroyComponentNow(*o->components_[i]);
  for (Object* o : tree) {
    for (auto& s : systems_) s->objectDestroyed(*o);
    o->destroyed_ = true;
    o->expireLifetime();
  }
  if (Transform* p = root.transform().parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &root.transform()), sib.end());
    root.transform().parent_ = nullptr;
  }
  listsDirty_ = true;
}

void Engine::compactLists() {
  if (!listsDirty_) return;
  listsDirty_ = false;
  for (int p = 0; p < static_cast<int>(Phase::Count); ++p)
    std::erase_if(phases_[p], [p](Component* c) { return c->destroyed_ || c->skipsPhase(static_cast<Phase>(p)); });
  std::erase_if(pendingStarts_, [](Component* c) { return c && c->destroyed_; });
  std::erase_if(deferredCreation_, [](Component* c) { return c->destroyed_; });
  std::erase_if(componentDestroyQueue_, [](Component* c) { return c->destroyed_; });
  std::erase_if(destroyQueue_, [](Object* o) { return o->destroyed_; });
  for (auto& o : objects_)
    if (!o->destroyed_) std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return o->destroyed_; });
}

void Engine::processDestruction() {
  if (!timedDestroys_.empty()) {
    for (auto& t : timedDestroys_)
      if (Object* o = t.object.get(); o && time_.time >= t.due) markDestroyTree(*o);
    std::erase_if(timedDestroys_, [this](const TimedDestroy& t) { return !t.object || time_.time >= t.due; });
  }
  // Callbacks may ask for more destruction; a few rounds settle it.
  for (int round = 0; round < 8 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (Component* c : comps)
      if (!c->destroyed_) destroyComponentNow(*c);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (Object* o : objs) destroyNow(*o);
  }
  compactLists();
}

void Engine::destroyScene(SceneId scene) {
  for (Object* o : rootObjects(scene)) destroyNow(*o);
  timedDestroys_.erase(std::remove_if(timedDestroys_.begin(), timedDestroys_.end(),
                                      [](const TimedDestroy& t) { return !t.object; }),
                       timedDestroys_.end());
  compactLists();
}

// ---------------------------------------------------------------- the frame

void Engine::runFixedSteps() {
  const float step = time_.fixedDeltaTime;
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
  time_.deltaTime = std::min(static_cast<float>(unscaledDt), time_.maximumDeltaTime) * time_.timeScale;
  time_.time += time_.deltaTime;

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
  if (store_) store_->flushIfChanged();
  for (auto& s : systems_) s->endFrame();
  ++time_.frameCount;
}

}  // namespace platform
