#pragma once
// Scenes: the build list, direct loads, background loads with progress and held-back
// activation, and additive loads. Scene content comes from a SceneSource (the scene files).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace platform {

class Engine;

// A scene read and checked, ready to be built. Building cannot fail for a reason the
// preparation could have found; a failure here still leaves no partial scene behind.
class ScenePlan {
 public:
  virtual ~ScenePlan() = default;
  virtual size_t objectCount() const = 0;
  // Creates objects [begin, end) of the plan in `scene`.
  virtual bool build(Engine& engine, SceneId scene, size_t begin, size_t end, std::string& error) = 0;
  // Resolves references and bindings once every object exists.
  virtual bool finish(Engine& engine, SceneId scene, std::string& error) = 0;
};

class SceneSource {
 public:
  virtual ~SceneSource() = default;
  // Reads and checks the scene `name` (a build-list name, or a path registered as a scene).
  virtual std::unique_ptr<ScenePlan> prepare(const std::string& name, std::string& error) = 0;
};

struct SceneInfo {
  SceneId id = kNoScene;
  std::string name;
  int buildIndex = -1;
};

struct LoadRequest {
  long frame = 0;
  std::string scene;  // name, or empty when requested by index
  int index = -1;     // build index when requested by index
  std::string way;    // "direct", "background" or "additive"
  bool refused = false;
};

struct SceneLoadRecord {
  long frame = 0;
  std::string scene;
};

// A background load. Progress runs 0..0.9 while the scene is built; with activation held back
// it waits at 0.9; it reaches 1 and isDone when the scene is active.
class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool allowSceneActivation() const { return allowActivation_; }
  void setAllowSceneActivation(bool allow) { allowActivation_ = allow; }
  bool failed() const { return failed_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  std::string name_;
  bool additive_ = false;
  bool allowActivation_ = true;
  bool done_ = false;
  bool failed_ = false;
  bool abandoned_ = false;
  float progress_ = 0;  // 0 .. 1
  int stage_ = 0;       // 0 read, 1 building, 2 waiting for activation
  size_t built_ = 0;
  SceneId scene_ = kNoScene;
  std::unique_ptr<ScenePlan> plan_;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}

  void setSource(std::unique_ptr<SceneSource> source) { source_ = std::move(source); }
  SceneSource* source() const { return source_.get(); }
  void setBuildList(std::vector<std::string> names) { buildList_ = std::move(names); }
  const std::vector<std::string>& buildList() const { return buildList_; }
  // Makes a scene loadable as if listed (appended to the build list); returns its build index.
  int addScene(const std::string& name);
  int buildIndexOf(const std::string& name) const;
  int sceneCount() const { return static_cast<int>(buildList_.size()); }

  // Direct loads, applied at the start of the next frame; the last request of a frame wins.
  void loadScene(const std::string& name);
  void loadScene(int buildIndex);
  // Background loads; additive ones keep the open scenes.
  std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name, bool additive = false);
  // Stops building a background load that has not activated yet; its objects are discarded.
  void abandon(const std::shared_ptr<AsyncLoad>& load);

  const SceneInfo& activeScene() const;
  const std::vector<SceneInfo>& openScenes() const { return open_; }
  const SceneInfo* openScene(SceneId id) const;
  bool isOpen(SceneId id) const { return openScene(id) != nullptr; }
  const std::vector<LoadRequest>& requests() const { return requests_; }
  const std::vector<SceneLoadRecord>& history() const { return history_; }
  bool hasPendingLoad() const { return pending_.has_value(); }

  // Loads synchronously at once (used to start a run); false and an error in the log on failure.
  bool loadNow(const std::string& name, bool additive = false);

  // Engine side.
  void applyPending();
  void advanceBackgroundLoads();
  void reset();

 private:
  struct Pending {
    std::string name;
  };
  bool checkName(const std::string& name, int index, const std::string& way, std::string& resolved);
  bool buildScene(ScenePlan& plan, SceneId scene, std::string& error);
  void activate(SceneId scene, const std::string& name, bool additive);
  void discard(SceneId scene);

  Engine& engine_;
  std::unique_ptr<SceneSource> source_;
  std::vector<std::string> buildList_;
  std::vector<SceneInfo> open_;
  std::optional<Pending> pending_;
  std::vector<std::shared_ptr<AsyncLoad>> background_;
  std::vector<LoadRequest> requests_;
  std::vector<SceneLoadRecord> history_;
  SceneId nextScene_ = 1;
};

}  // namespace platform
