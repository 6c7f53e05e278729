/*
 * Runs scene loads as coroutines on one component and reports their progress as a whole
 * percentage. Load() opens a loading scene first and then loads the wanted scene, optionally
 * holding back its activation; LoadAdditive() adds a scene, with events before and after. Either
 * call abandons the load in progress and raises generation_, by which a sequence finds out that
 * one of its own callbacks has replaced it. onFrame() refreshes the percentage while a load runs.
 */
#include "platform/app/loading_screen.h"

#include "platform/core/engine.h"
#include "platform/math/mathf.h"

namespace platform {

namespace {
Ref<LoadingScreen>& current() {
  static Ref<LoadingScreen> ref;
  return ref;
}

// Clamped before scaling, so the stretched fraction of a manual load cannot exceed 100.
int wholePercent(float fraction) {
  return static_cast<int>(roundHalfEven(static_cast<double>(clamp(fraction, 0.0f, 1.0f)) * 100.0));
}

// A load that holds back its activation stops at 0.9 (give or take the float steps that got it there).
bool reachedHoldPoint(float p) { return p >= 0.9f - 1e-5f; }
}  // namespace

LoadingScreen* LoadingScreen::existing() {
  LoadingScreen* s = current().get();
  Engine* e = Engine::currentOrNull();
  // The static reference can outlast an engine, so a screen that belongs to another engine counts
  // as none and instance() creates a new one.
  if (!s || !e || &s->engine() != e || s->destroyed()) return nullptr;
  return s;
}

LoadingScreen& LoadingScreen::instance() {
  if (LoadingScreen* s = existing()) return *s;
  Engine& e = Engine::current();
  Object& o = e.createObject("LoadingScreen", kPersistentScene);
  LoadingScreen& s = o.addComponent<LoadingScreen>();
  current() = Ref<LoadingScreen>(s);
  return s;
}

void LoadingScreen::onDestroy() {
  abandonRunning();
  WaitingForActivation.clear();
  AdditiveLoadStarted.clear();
  AdditiveLoadFinished.clear();
}

void LoadingScreen::onFrame() {
  // Runs before the loading scene's displays (this object is created first), so they show this
  // frame's progress.
  if (!load_ || load_->isDone()) return;
  float p = load_->progress();
  // A manual load waits at 0.9, so its progress is stretched to fill the range: 0.45 reads 50 and
  // the hold point reads 100. Without manual activation 0.9 simply reads 90.
  if (!manual_)
    progress_ = wholePercent(p);
  else
    progress_ = reachedHoldPoint(p) ? 100 : wholePercent(p / 0.9f);
}

// The generation is raised as well as the routines stopped, because this can be reached from a
// callback inside a sequence that is still executing and must notice it when the callback returns.
void LoadingScreen::abandonRunning() {
  ++generation_;
  stopAllRoutines();
  if (load_) {
    engine().scenes().abandon(load_);
    load_.reset();
  }
  running_ = false;
}

void LoadingScreen::Load(const std::string& sceneName, bool manualActivation, const std::string& loadingSceneName) {
  abandonRunning();
  running_ = true;
  startRoutine(loadSequence(sceneName, manualActivation, loadingSceneName, generation_));
}

void LoadingScreen::LoadAdditive(const std::string& sceneName) {
  abandonRunning();
  running_ = true;
  startRoutine(additiveSequence(sceneName, generation_));
}

// The strings are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first co_await.
Routine LoadingScreen::loadSequence(std::string sceneName, bool manualActivation, std::string loadingSceneName, long generation) {
  // Drops listeners of an earlier load, so anyone who wants this event must subscribe after this
  // point, as the loading scene's components can during the wait below.
  WaitingForActivation.clear();
  progress_ = 0;
  activation_ = true;
  engine().scenes().loadScene(loadingSceneName);
  // The loading scene's components start and subscribe meanwhile.
  co_await waitFrames(2);
  load_ = engine().scenes().loadSceneAsync(sceneName);
  if (!load_) {  // not in the build list; the scene manager has said so
    running_ = false;
    WaitingForActivation.clear();
    co_return;
  }
  // A reference of its own keeps the load alive for this sequence even if load_ is reset
  // meanwhile.
  std::shared_ptr<AsyncLoad> load = load_;
  manual_ = manualActivation;
  if (manualActivation) {
    load->setAllowSceneActivation(false);
    activation_ = false;
  }
  bool raised = false;
  while (!load->isDone()) {
    if (manualActivation && reachedHoldPoint(load->progress())) {
      progress_ = 100;
      if (!raised) {
        raised = true;
        WaitingForActivation.invoke();
        // Going on would overwrite running_ and progress_, which now belong to the newer load.
        if (generation != generation_) co_return;  // a callback started another load
      }
      // Checked on every pass, so the load is released in the same pass if the callback above set
      // activation_, or in a later one; the loop then runs on until the load is done.
      if (activation_) load->setAllowSceneActivation(true);
    }
    co_await nextFrame();
  }
  if (load_ == load) load_.reset();
  running_ = false;
  WaitingForActivation.clear();
}

Routine LoadingScreen::additiveSequence(std::string sceneName, long generation) {
  progress_ = 0;
  AdditiveLoadStarted.invoke();
  if (generation != generation_) co_return;
  co_await nextFrame();
  load_ = engine().scenes().loadSceneAsync(sceneName, true);
  std::shared_ptr<AsyncLoad> load = load_;
  if (load) {
    manual_ = false;
    while (!load->isDone()) co_await nextFrame();
  }
  if (load_ == load) load_.reset();
  // Cleared before the event, since a listener may start another load that sets it again. The
  // generation check below then keeps that load's listeners from being cleared.
  running_ = false;
  AdditiveLoadFinished.invoke();
  if (generation != generation_) co_return;
  AdditiveLoadStarted.clear();
  AdditiveLoadFinished.clear();
}

}  // namespace platform
