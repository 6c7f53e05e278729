/*
 * Turns a plan into live objects in two passes. build() creates the objects of one index range,
 * reads each component's JSON into it and queues the references it meets; finish() then links
 * parents, resolves the queue and runs the checks that need linked objects. Both passes match
 * built_ to objects_ by index, so ranges must be built in ascending order, without gaps or
 * repeats, before finish() runs. The first fault ends either pass with a message in `error`, and
 * the objects created so far stay for the caller to discard.
 */
#include "platform/data/scene_plan.h"

#include "platform/core/engine.h"
#include "platform/data/link_checks.h"

namespace platform {

// Collects references while one component's fields are read; they are resolved in finish().
class JsonScenePlan::Context : public LoadContext {
 public:
  Context(JsonScenePlan& plan, int object) : plan_(plan), object_(object) {}
  // The field being read, named only when a reference or an error needs it.
  const TypeInfo* type = nullptr;
  // Set for each field by build() and pointing into its loop, so where() works only while a field
  // is being read.
  const std::string* key = nullptr;
  std::string where() const { return type->name + "." + *key; }
  bool deferRef(const Json& ref, std::function<bool(Object&, std::string&)> assign, std::string& error) override {
    if (!ref.is_object() || !ref.contains("ref") || !ref["ref"].is_string()) {
      error = "expected a reference {\"ref\": \"ID\"}, found " + jsonKind(ref);
      return false;
    }
    for (auto& [k, v] : ref.items())
      if (k != "ref" && k != "component") {
        error = "unknown key '" + k + "' in a reference";
        return false;
      }
    // Checked against the plan's ids, not the built objects, so a reference may name an object
    // that comes later in the plan.
    const std::string& id = ref["ref"].get_ref<const std::string&>();
    if (plan_.resolve(plan_.objects_[static_cast<size_t>(object_)], id) < 0) {
      error = "unknown reference '" + id + "'";
      return false;
    }
    // where() is stored as text now because `key` no longer points at this field when finish()
    // reports a fault.
    plan_.refs_.push_back({ref, std::move(assign), object_, where()});
    return true;
  }

 private:
  JsonScenePlan& plan_;
  int object_;
};

std::string JsonScenePlan::fail(const std::string& file, const std::string& id, const std::string& field,
                                const std::string& message) const {
  std::string prefix = sceneName.empty() ? std::string() : "Cannot load scene '" + sceneName + "': ";
  return prefix + file + ": object '" + id + "': " + field + ": " + message;
}

int JsonScenePlan::resolve(const ObjectPlan& from, const std::string& id) const {
  // Inside a prefab instance, ids name the instance's own objects first, then the outer file's.
  std::string scope = from.scope;
  // Each miss drops the innermost scope: from "a/b/", id "x" is tried as "a/b/x", "a/x", then "x",
  // and only then gives -1.
  while (true) {
    auto it = ids.find(scope + id);
    if (it != ids.end()) return it->second;
    if (scope.empty()) return -1;
    // Removes the trailing '/', so that rfind finds the one before it; otherwise the scope would
    // never shrink and the loop would not end.
    scope.pop_back();
    auto slash = scope.rfind('/');
    scope = slash == std::string::npos ? std::string() : scope.substr(0, slash + 1);
  }
}

bool JsonScenePlan::build(Engine& engine, SceneId scene, size_t begin, size_t end, std::string& error) {
  // Lets a caller step in fixed batches: with 10 objects, the range 8 to 16 builds 8 and 9.
  if (end > objects_.size()) end = objects_.size();
  built_.reserve(objects_.size());
  for (size_t i = begin; i < end; ++i) {
    ObjectPlan& p = objects_[i];
    Object& o = engine.createObject(p.name, scene);
    built_.emplace_back(o);
    o.setTag(p.tag);
    o.setLayer(p.layer);
    if (!p.active) o.setActive(false);
    o.transform().setLocalPosition(p.position);
    o.transform().setLocalRotation(p.rotation);
    o.transform().setLocalScale(p.scale);
    Context ctx(*this, static_cast<int>(i));
    for (ComponentPlan& cp : p.components) {
      std::unique_ptr<Component> c = cp.type->factory();
      void* self = cp.type->self(*c);
      int enabled = -1;  // components without an "enabled" field of their own still take one
      auto readFields = [&](const Json& fields, const std::string& file) {
        for (auto& [key, value] : fields.items()) {
          if (key == "type") continue;
          ctx.type = cp.type;
          ctx.key = &key;
          // A type's own "enabled" field takes precedence; the local `enabled` then stays -1.
          const FieldInfo* f = cp.type->field(key);
          std::string message;
          if (!f && key == "enabled") {
            if (!value.is_boolean())
              message = "expected true or false, found " + jsonKind(value);
            else
              enabled = value.get<bool>() ? 1 : 0;
          } else if (!f) {
            message = "unknown field";
          } else {
            f->read(self, value, ctx, message);
          }
          // Only a non-empty message stops the load, so a field reader has to write one to report
          // a fault.
          if (!message.empty()) {
            error = fail(file, p.id, ctx.where(), message);
            return false;
          }
        }
        return true;
      };
      // The component's own entry goes first and overrides follow in order, so the last value
      // given wins. Each call passes its own file, so a fault in an override names the file it
      // came from.
      if (!readFields(*cp.fields, *p.file)) return false;
      for (auto& [fields, file] : cp.overrides)
        if (!readFields(*fields, *file)) return false;
      // Runs before queued references are assigned, so it can judge plain values only; checks on
      // links wait for finish().
      if (cp.type->validate) {
        std::string message;
        if (!cp.type->validate(*c, message)) {
          error = fail(*p.file, p.id, cp.type->name, message.empty() ? "invalid values" : message);
          return false;
        }
      }
      Component& attached = o.addComponent(std::move(c));
      if (enabled == 0) attached.setEnabled(false);
    }
  }
  return true;
}

bool JsonScenePlan::finish(Engine&, SceneId, std::string& error) {
  if (built_.size() != objects_.size()) {
    error = "Cannot load scene '" + sceneName + "': it was not completely built";
    return false;
  }
  // Parents are linked only once every object exists, so a child may precede its parent in the
  // plan.
  for (size_t i = 0; i < objects_.size(); ++i) {
    int parent = objects_[i].parent;
    Object* o = built_[i].get();
    Object* p = parent >= 0 ? built_[static_cast<size_t>(parent)].get() : nullptr;
    if (!o || (parent >= 0 && !p)) {
      error = "Cannot load scene '" + sceneName + "': its objects were destroyed while it was loading";
      return false;
    }
    if (p) o->transform().setParent(&p->transform(), false);
  }
  for (PendingRef& r : refs_) {
    const ObjectPlan& from = objects_[static_cast<size_t>(r.object)];
    int target = resolve(from, r.ref["ref"].get<std::string>());
    Object* t = target >= 0 ? built_[static_cast<size_t>(target)].get() : nullptr;
    std::string message;
    // A message fails the load whatever assign returns; a bare false gets the default text.
    if (!t)
      message = "unknown reference '" + r.ref["ref"].get<std::string>() + "'";
    else if (!r.assign(*t, message) && message.empty())
      message = "the reference does not fit";
    if (!message.empty()) {
      error = fail(*from.file, from.id, r.where, message);
      return false;
    }
  }
  refs_.clear();
  // A separate loop after all references are assigned, since a check may look through a link at
  // another object's component.
  for (size_t i = 0; i < objects_.size(); ++i) {
    const ObjectPlan& p = objects_[i];
    const auto& built = built_[i].get()->components();
    // Pairs by position, relying on build() having added the components in plan order.
    for (size_t k = 0; k < p.components.size() && k < built.size(); ++k) {
      const TypeInfo* type = p.components[k].type;
      const LinkedCheck* check = linkedCheck(type->type);
      std::string message;
      if (check && !(*check)(*built[k], message)) {
        error = fail(*p.file, p.id, type->name, message.empty() ? "invalid values" : message);
        return false;
      }
    }
  }
  return true;
}

}  // namespace platform
