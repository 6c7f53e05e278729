/*
 * Writes the registered fields of chosen objects as JSON. fieldsSection() walks each scene's
 * hierarchy from its roots, compares every object's path with the wanted ones and hands matches to
 * objectFields(), which asks the registry for each component's type and FieldWriters for its
 * values.
 */
#include "platform/app/field_dump.h"

#include <algorithm>
#include <map>

#include "platform/core/engine.h"
#include "platform/core/object_path.h"
#include "platform/data/field_writing.h"

namespace platform {

using Json = nlohmann::json;

Json objectFields(Object& object) {
  const Registry& reg = Registry::instance();
  Json out = Json::object();
  std::map<std::string, int> seen;
  for (auto& c : object.components()) {
    if (c->destroyed()) continue;
    // typeid on the dereferenced component gives its dynamic type, not the base class.
    const TypeInfo* info = reg.find(std::type_index(typeid(*c)));
    std::string type = info ? info->name : reg.typeName(*c);
    // Counts the components of one type so far: the first gets the key "Type", the second
    // "Type[1]". Destroyed ones were skipped above and take no number.
    int n = seen[type]++;
    std::string key = n == 0 ? type : type + "[" + std::to_string(n) + "]";
    Json fields = Json::object();
    if (info) {
      // The writers are called with the pointer info->self() returns for the component. A field
      // without a writer is left out.
      void* self = info->self(*c);
      for (auto& f : info->fields)
        if (const FieldWriters::Writer* write = FieldWriters::find(info->described, f.name)) fields[f.name] = (*write)(self);
    }
    out[key] = std::move(fields);
  }
  return out;
}

namespace {

void addTree(Object& o, const std::vector<std::string>& paths, bool all, Json& out) {
  std::string path = objectPath(o);
  // Objects may share a path; the first one met in the walk is written and later ones are passed
  // over.
  if (all || std::find(paths.begin(), paths.end(), path) != paths.end())
    if (!out.contains(path)) out[path] = objectFields(o);
  const Transform& t = o.transform();
  for (size_t i = 0; i < t.childCount(); ++i) addTree(t.child(i).gameObject(), paths, all, out);
}

}  // namespace

Json fieldsSection(Engine& engine, const std::vector<std::string>& paths) {
  Json out = Json::object();
  bool all = std::find(paths.begin(), paths.end(), "*") != paths.end();
  std::vector<SceneId> scenes{kPersistentScene};
  for (auto& s : engine.scenes().openScenes()) scenes.push_back(s.id);
  for (SceneId s : scenes)
    for (Object* root : engine.rootObjects(s)) addTree(*root, paths, all, out);
  // A wanted path still absent after the walk matched no object and reads null, which sets it
  // apart from an object without components, written as {}.
  for (auto& p : paths)
    if (p != "*" && !out.contains(p)) out[p] = nullptr;
  return out;
}

}  // namespace platform
