#pragma once
// A scene file read and checked: every object with its place in the hierarchy and the JSON of its
// components, ready to build into a staged scene. Field values and references are read while
// building; a fault there still fails the whole load, since the staged scene is discarded.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/data/registry.h"

namespace platform {

struct ComponentPlan {
  const TypeInfo* type = nullptr;
  const Json* fields = nullptr;  // the component's entry in its file
  // Field objects from prefab overrides, applied in order, with the file each comes from.
  std::vector<std::pair<const Json*, const std::string*>> overrides;
};

struct ObjectPlan {
  std::string id;     // unique in the plan: "INSTANCE/INNER" inside prefab instances
  std::string scope;  // prefix references of this object resolve in first ("" or "p1/")
  const std::string* file = nullptr;
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position;        // m, local to the parent
  Quat rotation;        // local
  Vec3 scale{1, 1, 1};  // factor per axis
  int parent = -1;
  std::vector<ComponentPlan> components;
};

class JsonScenePlan : public ScenePlan {
 public:
  size_t objectCount() const override { return objects_.size(); }
  bool build(Engine& engine, SceneId scene, size_t begin, size_t end, std::string& error) override;
  bool finish(Engine& engine, SceneId scene, std::string& error) override;

  // The objects built so far, in plan order (the first is the first root).
  const std::vector<Ref<Object>>& built() const { return built_; }

  // Filled by the reader.
  std::vector<std::shared_ptr<const Json>> documents;
  std::vector<std::unique_ptr<std::string>> files;
  std::vector<ObjectPlan> objects_;
  std::unordered_map<std::string, int> ids;  // full ids (and prefab-root aliases) to objects
  std::string sceneName;

 private:
  struct PendingRef {
    Json ref;
    std::function<bool(Object&, std::string&)> assign;
    int object;
    std::string where;  // "Type.field"
  };
  class Context;
  int resolve(const ObjectPlan& from, const std::string& id) const;
  std::string fail(const std::string& file, const std::string& id, const std::string& field, const std::string& message) const;

  std::vector<Ref<Object>> built_;
  std::vector<PendingRef> refs_;
};

}  // namespace platform
