/*
 * Builds copies in a staging scene, then hands them over to the active one. For a live hierarchy,
 * a first pass creates the objects and components and records which copy belongs to which
 * original; a second pass copies the fields, once every possible reference target has its
 * counterpart. A prefab goes through the scene loader instead. Both routes place the root, move it
 * and only then run creation, so components start with their fields filled.
 */
#include "platform/data/instantiate.h"

#include <unordered_map>

#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/data/scene_file.h"
#include "platform/data/scene_plan.h"

namespace platform {

namespace {

// Never an open scene: objects built here wait, uncreated, until they join one.
constexpr SceneId kStagingScene = -2;

// With no scene active, copies go to the persistent scene.
SceneId targetScene(Engine& engine) {
  SceneId s = engine.scenes().activeScene().id;
  return s == kNoScene ? kPersistentScene : s;
}

// Copies one object, then its children, parents first. `map` and `components` collect the pairs
// that the field pass in instantiate() needs; no field is copied here.
void copyTree(Engine& engine, Object& from, Transform* parent, std::unordered_map<Object*, Object*>& map,
              std::vector<std::pair<Component*, Component*>>& components) {
  Object& to = engine.createObject(from.name(), kStagingScene);
  map[&from] = &to;
  to.setTag(from.tag());
  to.setLayer(from.layer());
  if (!from.activeSelf()) to.setActive(false);
  Transform& ft = from.transform();
  to.transform().setLocalPosition(ft.localPosition());
  to.transform().setLocalRotation(ft.localRotation());
  to.transform().setLocalScale(ft.localScale());
  // Passing false keeps the local pose set just above; keeping the world pose would recalculate it
  // against the new parent.
  if (parent) to.transform().setParent(parent, false);
  const Registry& reg = Registry::instance();
  for (size_t i = 0; i < from.components().size(); ++i) {
    Component& c = *from.components()[i];
    if (c.destroyed()) continue;
    const TypeInfo* t = reg.find(std::type_index(typeid(c)));
    if (!t || !t->factory) {
      Log::warning("Cannot copy the component " + reg.typeName(c) + " of '" + from.name() + "': it is not registered");
      continue;
    }
    Component& copy = to.addComponent(t->factory());
    if (!c.enabled()) copy.setEnabled(false);
    // Only components that really were copied are paired, so the later registry lookup by type
    // finds its entry and needs no null check.
    components.emplace_back(&c, &copy);
  }
  // Children are read by index: copying never changes the original's child list.
  for (size_t i = 0; i < ft.childCount(); ++i) copyTree(engine, ft.child(i).gameObject(), &to.transform(), map, components);
}

}  // namespace

Object& instantiate(Object& original, Vec3 position, Quat rotation) {
  Engine& engine = original.engine();
  std::unordered_map<Object*, Object*> map;
  std::vector<std::pair<Component*, Component*>> components;
  copyTree(engine, original, nullptr, map, components);
  Object& root = *map[&original];
  // The root has no parent, so its local pose is its world pose. Its scale remains the original's
  // local scale, without that of the original's parents.
  root.transform().setLocalPosition(position);
  root.transform().setLocalRotation(rotation);
  // Null tells the field copier that the object lies outside the copied tree.
  auto remap = [&map](Object* o) -> Object* {
    auto it = map.find(o);
    return it == map.end() ? nullptr : it->second;
  };
  std::function<Object*(Object*)> remapFn = remap;
  for (auto& [src, dst] : components) {
    const TypeInfo* t = Registry::instance().find(std::type_index(typeid(*src)));
    void* d = t->self(*dst);
    void* s = t->self(*src);
    for (auto& f : t->fields) f.copy(d, s, remapFn);
  }
  SceneId scene = targetScene(engine);
  engine.moveToScene(root, scene);
  engine.runCreation(scene);
  return root;
}

Object& instantiate(Object& original) {
  return instantiate(original, original.transform().position(), original.transform().rotation());
}

Object* instantiatePrefab(const std::string& path, Vec3 position, Quat rotation) {
  Engine& engine = Engine::current();
  std::string assets = currentRunOptions().assetsDir;
  // A file-based scene source decides the assets folder; the run options only serve when the
  // source is of another kind.
  if (auto* files = dynamic_cast<FileSceneSource*>(engine.scenes().source())) assets = files->assetsDir();
  // A one-object scene holding the prefab instance reads it with every check a scene gets.
  Json scene = {{"objects", Json::array({Json{{"prefab", path}, {"id", "prefab"}}})}};
  std::string error;
  auto plan = prepareSceneText(scene.dump(), "instance of " + path, assets, error);
  bool ok = plan != nullptr;
  // Builds the full range of objects in one call; finish runs only if that succeeded.
  if (ok) ok = plan->build(engine, kStagingScene, 0, plan->objectCount(), error) && plan->finish(engine, kStagingScene, error);
  if (!ok) {
    // A failed build may leave objects behind in staging, where they would mix with the next copy.
    engine.destroyScene(kStagingScene);
    Log::error(error);
    return nullptr;
  }
  // The cast is unchecked and relies on prepareSceneText returning a JsonScenePlan. The first
  // object built is taken as the prefab's root.
  Object* root = static_cast<JsonScenePlan&>(*plan).built().front().get();
  root->transform().setLocalPosition(position);
  root->transform().setLocalRotation(rotation);
  SceneId target = targetScene(engine);
  // The move has to come first, because creation is run for the target scene.
  engine.moveToScene(*root, target);
  engine.runCreation(target);
  return root;
}

}  // namespace platform
