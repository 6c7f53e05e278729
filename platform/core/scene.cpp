/*
 * Loads scenes from the source and swaps them in. Direct requests wait in one pending slot,
 * background loads advance by stages over repeated calls, and loadNow does everything at once; all
 * three end in activate. Each request first passes checkName, which records it even when refused.
 * A build that fails has its scene discarded and its error logged.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <climits>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {

namespace {
// activeScene returns this by reference when nothing is open, so it has to outlive the call.
const SceneInfo kNoSceneInfo{};
// Kept apart from -1 so that a caller's index of -1 is still treated as an index, and refused with
// the matching message.
constexpr int kByName = INT_MIN;  // the request names its scene
}  // namespace

// Adding a listed name again returns its existing index, so repeated calls do not grow the list.
int SceneManager::addScene(const std::string& name) {
  int i = buildIndexOf(name);
  if (i >= 0) return i;
  buildList_.push_back(name);
  return static_cast<int>(buildList_.size()) - 1;
}

int SceneManager::buildIndexOf(const std::string& name) const {
  auto it = std::find(buildList_.begin(), buildList_.end(), name);
  return it == buildList_.end() ? -1 : static_cast<int>(it - buildList_.begin());
}

// Additive scenes are appended, so the front is the one open longest.
const SceneInfo& SceneManager::activeScene() const { return open_.empty() ? kNoSceneInfo : open_.front(); }

// The pointer leads into open_ and is good only until the next activation changes that list.
const SceneInfo* SceneManager::openScene(SceneId id) const {
  for (auto& s : open_)
    if (s.id == id) return &s;
  return nullptr;
}

// Sets resolved only when the request is accepted; callers must not use it after false.
bool SceneManager::checkName(const std::string& name, int index, const std::string& way, std::string& resolved) {
  const bool byIndex = index != kByName;
  LoadRequest r{engine_.frameCount(), name, byIndex ? index : -1, way, false};
  if (byIndex) {
    if (index < 0 || index >= sceneCount()) {
      Log::error("Scene with build index " + std::to_string(index) + " is not in the build list");
      r.refused = true;
    } else {
      resolved = buildList_[static_cast<size_t>(index)];
    }
  } else if (buildIndexOf(name) < 0) {
    Log::error("Scene '" + name + "' is not in the build list");
    r.refused = true;
  } else {
    resolved = name;
  }
  requests_.push_back(r);
  return !r.refused;
}

void SceneManager::loadScene(const std::string& name) {
  std::string resolved;
  // A refused request leaves an earlier pending one in place, while an accepted one replaces it.
  if (checkName(name, kByName, "direct", resolved)) pending_ = Pending{resolved};
}

void SceneManager::loadScene(int buildIndex) {
  std::string resolved;
  if (checkName("", buildIndex, "direct", resolved)) pending_ = Pending{resolved};
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(const std::string& name, bool additive) {
  std::string resolved;
  if (!checkName(name, kByName, additive ? "additive" : "background", resolved)) return nullptr;
  auto load = std::make_shared<AsyncLoad>();
  load->name_ = resolved;
  load->additive_ = additive;
  // Only queued here: reading starts at the next advanceBackgroundLoads. The caller and the queue
  // share the same load, so progress is seen directly.
  background_.push_back(load);
  return load;
}

void SceneManager::abandon(const std::shared_ptr<AsyncLoad>& load) {
  // A finished load is left alone, otherwise this would destroy a scene that is already open.
  if (!load || load->done_) return;
  load->abandoned_ = true;
  // The id is assigned once the plan is ready, so a load still at stage 0 has no objects to
  // discard.
  if (load->scene_ != kNoScene) discard(load->scene_);
  load->plan_.reset();
  std::erase(background_, load);
}

void SceneManager::discard(SceneId scene) { engine_.destroyScene(scene); }

bool SceneManager::buildScene(ScenePlan& plan, SceneId scene, std::string& error) {
  if (!plan.build(engine_, scene, 0, plan.objectCount(), error)) return false;
  return plan.finish(engine_, scene, error);
}

void SceneManager::activate(SceneId scene, const std::string& name, bool additive) {
  if (!additive) {
    // The copy lets open_ be emptied first, so any code run by the destruction already finds the
    // old scenes closed.
    auto old = open_;
    open_.clear();
    for (auto& s : old) engine_.destroyScene(s.id);
    engine_.beginSceneTime();
  }
  open_.push_back({scene, name, buildIndexOf(name)});
  history_.push_back({engine_.frameCount(), name});
  // Comes last so that creation callbacks find their scene listed as open.
  engine_.runCreation(scene);
}

bool SceneManager::loadNow(const std::string& name, bool additive) {
  std::string resolved;
  if (!checkName(name, kByName, additive ? "additive" : "direct", resolved)) return false;
  if (!source_) {
    Log::error("No scene source is set up to load '" + resolved + "'");
    return false;
  }
  std::string error;
  auto plan = source_->prepare(resolved, error);
  if (!plan) {
    Log::error(error);
    return false;
  }
  // Ids count up from 1, as 0 is the persistent scene. A failed build uses up its id, so ids are
  // not reused.
  SceneId id = nextScene_++;
  // The old scenes are still open at this point and go only in activate, so a failed load leaves
  // them as they were.
  if (!buildScene(*plan, id, error)) {
    discard(id);
    Log::error(error);
    return false;
  }
  activate(id, resolved, additive);
  return true;
}

void SceneManager::applyPending() {
  if (!pending_) return;
  std::string name = pending_->name;
  // Cleared before loading: a load requested by the new scene's creation callbacks then stays
  // pending for the next call instead of being wiped.
  pending_.reset();
  if (!source_) {
    Log::error("No scene source is set up to load '" + name + "'");
    return;
  }
  std::string error;
  auto plan = source_->prepare(name, error);
  if (!plan) {
    Log::error(error);
    return;
  }
  SceneId id = nextScene_++;
  if (!buildScene(*plan, id, error)) {
    discard(id);
    Log::error(error);
    return;
  }
  activate(id, name, false);
}

void SceneManager::advanceBackgroundLoads() {
  if (background_.empty()) return;
  // Activation can queue or abandon loads and so change background_. The copy keeps this loop
  // valid, and new loads wait for the next call.
  auto loads = background_;
  for (auto& load : loads) {
    if (load->done_ || load->abandoned_) continue;
    std::string error;
    if (load->stage_ == 0) {
      if (!source_)
        error = "No scene source is set up to load '" + load->name_ + "'";
      else
        load->plan_ = source_->prepare(load->name_, error);
      if (!load->plan_) {
        Log::error(error);
        // A failed load also reads as done, so code polling isDone stops waiting and can then
        // check failed.
        load->failed_ = load->done_ = true;
        continue;
      }
      load->scene_ = nextScene_++;
      load->stage_ = 1;
      continue;
    }
    if (load->stage_ == 1) {
      size_t total = load->plan_->objectCount();
      // Objects are built over about ten frames so progress can be shown.
      size_t chunk = std::max<size_t>(1, (total + 9) / 10);
      // With 25 objects the chunk is 3, so eight calls reach 24 and the ninth builds the last. An
      // empty plan finishes in one call.
      size_t end = std::min(total, load->built_ + chunk);
      bool ok = load->plan_->build(engine_, load->scene_, load->built_, end, error);
      load->built_ = end;
      if (ok && end == total) ok = load->plan_->finish(engine_, load->scene_, error);
      if (!ok) {
        discard(load->scene_);
        Log::error(error);
        load->failed_ = load->done_ = true;
        continue;
      }
      load->progress_ = total == 0 ? 0.9f : 0.9f * static_cast<float>(end) / static_cast<float>(total);
      if (end == total) load->stage_ = 2;
      continue;
    }
    if (load->stage_ == 2 && load->allowActivation_) {
      load->plan_.reset();
      load->progress_ = 1.0f;
      // Marked done before activating, so an abandon from a creation callback cannot destroy the
      // scene being opened.
      load->done_ = true;
      activate(load->scene_, load->name_, load->additive_);
    }
  }
  std::erase_if(background_, [](const std::shared_ptr<AsyncLoad>& l) { return l->done_ || l->abandoned_; });
}

void SceneManager::reset() {
  // The flag also stops an advanceBackgroundLoads loop that is working through its own copy of the
  // list.
  for (auto& l : background_) l->abandoned_ = true;
  background_.clear();
  pending_.reset();
}

}  // namespace platform
