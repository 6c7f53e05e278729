#pragma once
// Scenes built in code for tests: a scene name maps to functions that create its objects.
//   auto& scenes = test::useCodeScenes(engine, {
//       {"Menu", [](Engine& e, SceneId s) { e.createObject("Title", s).addComponent<Title>(); }},
//       {"Level", [](Engine& e, SceneId s) { ... }}});
//   engine.scenes().loadNow("Menu");
// The names form the build list in the order given. A scene may also be made of several
// pieces, one built per loading step, so background loads show progress over frames.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace test {

using SceneBuilder = std::function<void(platform::Engine&, platform::SceneId)>;

class CodeScenes : public platform::SceneSource {
 public:
  // A scene built by one function.
  CodeScenes& add(const std::string& name, SceneBuilder build) { return addPieces(name, {std::move(build)}); }
  // A scene built from pieces, one piece per building step.
  CodeScenes& addPieces(const std::string& name, std::vector<SceneBuilder> pieces) {
    scenes_[name].pieces = std::move(pieces);
    scenes_[name].error.clear();
    return *this;
  }
  // A scene whose preparation fails with `error` (like an unreadable scene file).
  CodeScenes& addBroken(const std::string& name, std::string error) {
    scenes_[name].pieces.clear();
    scenes_[name].error = std::move(error);
    return *this;
  }
  // How often each scene was prepared.
  int prepareCount(const std::string& name) const {
    auto it = prepared_.find(name);
    return it == prepared_.end() ? 0 : it->second;
  }

  std::unique_ptr<platform::ScenePlan> prepare(const std::string& name, std::string& error) override {
    ++prepared_[name];
    auto it = scenes_.find(name);
    if (it == scenes_.end()) {
      error = "No code scene named '" + name + "'";
      return nullptr;
    }
    if (!it->second.error.empty()) {
      error = it->second.error;
      return nullptr;
    }
    return std::make_unique<Plan>(it->second.pieces);
  }

 private:
  struct Scene {
    std::vector<SceneBuilder> pieces;
    std::string error;
  };
  class Plan : public platform::ScenePlan {
   public:
    explicit Plan(std::vector<SceneBuilder> pieces) : pieces_(std::move(pieces)) {}
    size_t objectCount() const override { return pieces_.size(); }
    bool build(platform::Engine& engine, platform::SceneId scene, size_t begin, size_t end, std::string&) override {
      for (size_t i = begin; i < end && i < pieces_.size(); ++i)
        if (pieces_[i]) pieces_[i](engine, scene);
      return true;
    }
    bool finish(platform::Engine&, platform::SceneId, std::string&) override { return true; }

   private:
    std::vector<SceneBuilder> pieces_;
  };

  std::map<std::string, Scene> scenes_;
  std::map<std::string, int> prepared_;
};

// Installs code scenes as the engine's scene source; their names become the build list.
inline CodeScenes& useCodeScenes(platform::Engine& engine, std::vector<std::pair<std::string, SceneBuilder>> scenes) {
  auto source = std::make_unique<CodeScenes>();
  CodeScenes& ref = *source;
  std::vector<std::string> names;
  for (auto& [name, build] : scenes) {
    names.push_back(name);
    ref.add(name, std::move(build));
  }
  engine.scenes().setSource(std::move(source));
  engine.scenes().setBuildList(std::move(names));
  return ref;
}

}  // namespace test
