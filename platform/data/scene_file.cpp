/*
 * Turns scene JSON into a plan: a flat list of object entries that refer to their parents by
 * index, plus a table from full id to index. Reader parses a document, expands its entries,
 * prefabs and models into the plan, then checks that parent links form no loop. Component values
 * are not read here; type and field names are checked, and the plan keeps pointers into the JSON,
 * so it also owns the documents and file names. The first failure leaves a message, and the
 * half-built plan is dropped. FileSceneSource looks up the text by scene name, and the engine
 * functions at the end install that source.
 */
#include "platform/data/scene_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/json_text.h"
#include "platform/data/scene_plan.h"
#include "platform/render/model.h"

namespace platform {

namespace {

// Far beyond any level; stops prefab files that multiply each other without a cycle.
constexpr size_t kMaxObjects = 500000;
// The scene itself is not on the prefab stack, so 32 prefabs may nest inside one another and the
// 33rd is refused.
constexpr size_t kMaxPrefabDepth = 32;

// Binary mode hands the parser the bytes as they are on disk. `text` is assigned only on success,
// so a failed read leaves the caller's string alone.
bool readTextFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return false;
  text = s.str();
  return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
  // The length test must come first: without it the subtraction would wrap for a name shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A name inside the assets folder: relative, with no ".." step out of it.
bool staysInAssets(const std::string& relative) {
  // The test goes part by part: "a/../b" is refused although it would end up inside, while a file
  // called "a..b" passes. A Windows path such as "C:x" is not absolute, so the root name needs its
  // own test.
  std::filesystem::path p(relative);
  if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// Object-level values; references are not allowed here.
class NoRefs : public LoadContext {
 public:
  // Properties are read while the plan is being built, before there is an object a reference could
  // be resolved to.
  bool deferRef(const Json&, std::function<bool(Object&, std::string&)>, std::string& error) override {
    error = "a reference cannot be used here";
    return false;
  }
};

// Fills one plan and must not outlive it. Once a method returns false, `error` holds the message
// and the plan may be partly filled, so the caller has to discard it.
class Reader {
 public:
  Reader(JsonScenePlan& plan, std::string assetsDir) : plan_(plan), assetsDir_(std::move(assetsDir)) {}

  std::string error;

  bool parse(const std::string& text, const std::string* file, std::shared_ptr<const Json>& doc) {
    Json j;
    std::string problem;
    if (!parseJson(text, j, problem)) return failFile(*file, problem);
    doc = std::make_shared<const Json>(std::move(j));
    // Component plans hold raw pointers into this JSON, so the plan has to share ownership of it.
    // The document is const from here on because changing it could move the values pointed at.
    plan_.documents.push_back(doc);
    return true;
  }

  // Object plans keep the returned pointer for error messages. Each name is allocated separately,
  // so the pointer stays valid while the list of files grows.
  const std::string* fileName(const std::string& name) {
    plan_.files.push_back(std::make_unique<std::string>(name));
    return plan_.files.back().get();
  }

  // Expands the objects of one document into the plan. `created` gets the indexes of objects
  // whose parent lies outside the document (its roots).
  bool expand(const Json& doc, const std::string* file, const std::string& scope, std::vector<int>& roots) {
    if (!doc.is_object()) return failFile(*file, "expected an object with \"objects\", found " + jsonKind(doc));
    for (auto& [k, v] : doc.items())
      if (k != "objects") return failFile(*file, "unknown key '" + k + "' (a scene file holds \"objects\")");
    if (!doc.contains("objects")) return failFile(*file, "has no \"objects\" list");
    const Json& list = doc["objects"];
    if (!list.is_array()) return failFile(*file, "\"objects\" must be a list, found " + jsonKind(list));

    // Parents are resolved after the loop so that an entry may name a parent listed further down.
    // Indexes are kept, not references, because the list of objects moves as it grows.
    std::vector<std::pair<int, const Json*>> parents;
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& e = list[i];
      // An entry without an id is known by its position: the fourth one is "#3". The same text
      // serves in errors raised before the authored id has been read.
      std::string id = "#" + std::to_string(i);
      if (!e.is_object()) return fail(*file, id, "objects", "expected an object, found " + jsonKind(e));
      if (e.contains("id")) {
        const Json& jid = e["id"];
        if (!jid.is_string() || jid.get_ref<const std::string&>().empty())
          return fail(*file, id, "id", "expected a non-empty string, found " + jsonKind(jid));
        id = jid.get<std::string>();
        // The slash separates scopes. An authored "car/wheel" could otherwise clash with object
        // "wheel" inside the prefab instance "car".
        if (id.find('/') != std::string::npos) return fail(*file, id, "id", "an id cannot hold '/'");
      }
      // The scope is part of the key, so two instances of one prefab do not collide: "car1/wheel"
      // and "car2/wheel" are different ids. An authored "#3" does clash with an unnamed fourth
      // entry.
      if (plan_.ids.count(scope + id)) return fail(*file, id, "id", "duplicate id '" + id + "'");
      int index = -1;
      if (e.contains("prefab")) {
        if (!expandInstance(e, file, scope, id, index)) return false;
      } else {
        if (!addObject(e, file, scope, id, index)) return false;
      }
      // For a prefab instance `index` is the template's root, so the parent given in the entry
      // moves the whole instance.
      if (e.contains("parent"))
        parents.emplace_back(index, &e["parent"]);
      else
        roots.push_back(index);
    }
    for (auto& [index, pj] : parents) {
      ObjectPlan& o = plan_.objects_[static_cast<size_t>(index)];
      if (!pj->is_string()) return fail(*file, o.id, "parent", "expected an id, found " + jsonKind(*pj));
      // The lookup stays within this document's scope, so a prefab cannot name a parent outside
      // itself. A path such as "car/wheel" does reach an object inside an instance.
      auto it = plan_.ids.find(scope + pj->get<std::string>());
      if (it == plan_.ids.end()) return fail(*file, o.id, "parent", "unknown parent '" + pj->get<std::string>() + "'");
      o.parent = it->second;
    }
    return true;
  }

  // Climbs from every object towards its root. Meeting the starting object again is a loop; the
  // step limit catches loops that the start merely leads into. With A under B, B under C and C
  // under B, the climb from A never returns to A, but it stops once it has taken more steps than
  // there are objects.
  bool checkHierarchy() {
    const size_t n = plan_.objects_.size();
    for (size_t i = 0; i < n; ++i) {
      int p = plan_.objects_[i].parent;
      for (size_t steps = 0; p >= 0; ++steps) {
        if (static_cast<size_t>(p) == i || steps > n) {
          const ObjectPlan& o = plan_.objects_[i];
          return fail(*o.file, o.id, "parent", "the object would be its own ancestor");
        }
        p = plan_.objects_[static_cast<size_t>(p)].parent;
      }
    }
    return true;
  }

 private:
  // Returns false so that callers can report and leave in one statement.
  bool failFile(const std::string& file, const std::string& message) {
    error = prefix() + file + ": " + message;
    return false;
  }
  bool fail(const std::string& file, const std::string& id, const std::string& field, const std::string& message) {
    error = prefix() + file + ": object '" + id + "': " + field + ": " + message;
    return false;
  }
  std::string prefix() const { return plan_.sceneName.empty() ? "" : "Cannot load scene '" + plan_.sceneName + "': "; }

  // Reads one object property; false with `message` when the key is not a property or is malformed.
  bool readProperty(const std::string& key, const Json& v, ObjectPlan& o, std::string& message, bool& known) {
    NoRefs ctx;
    // `known` tells the two failures apart. True means the key is a property with a bad value,
    // explained in `message`; false means it is no property at all, and applyOverrides then tries
    // it as a component type.
    known = true;
    if (key == "name") return readValue(v, o.name, ctx, message);
    if (key == "tag") return readValue(v, o.tag, ctx, message);
    if (key == "active") return readValue(v, o.active, ctx, message);
    if (key == "position") return readValue(v, o.position, ctx, message);
    if (key == "rotation") return readValue(v, o.rotation, ctx, message);
    if (key == "scale") return readValue(v, o.scale, ctx, message);
    // The range is checked here and not by the callers, so entries and overrides obey the same
    // limit: 31 is accepted, 32 is refused.
    if (key == "layer") {
      if (!readValue(v, o.layer, ctx, message)) return false;
      if (o.layer < 0 || o.layer > 31) {
        message = "a layer is 0 to 31";
        return false;
      }
      return true;
    }
    known = false;
    return false;
  }

  bool readComponents(const Json& list, const std::string* file, ObjectPlan& o) {
    if (!list.is_array()) return fail(*file, o.id, "components", "expected a list, found " + jsonKind(list));
    for (size_t i = 0; i < list.size(); ++i) {
      const Json& c = list[i];
      std::string where = "components[" + std::to_string(i) + "]";
      if (!c.is_object()) return fail(*file, o.id, where, "expected an object, found " + jsonKind(c));
      if (!c.contains("type") || !c["type"].is_string()) return fail(*file, o.id, where + ".type", "missing type name");
      const std::string& typeName = c["type"].get_ref<const std::string&>();
      const TypeInfo* t = Registry::instance().find(typeName);
      // A type without a factory, as records are, cannot be created as a component and is reported
      // as unknown too.
      if (!t || !t->factory) return fail(*file, o.id, where + ".type", "unknown type '" + typeName + "'");
      if (!checkFieldNames(c, *t, file, o)) return false;
      // Stores the address of the JSON object, not its values. Components listed by an instance
      // entry are appended after those of the template.
      o.components.push_back({t, &c, {}});
    }
    return true;
  }

  // Checks names, not values, so a misspelt field fails while the plan is still being made. "type"
  // and "enabled" are accepted for any component without being registered fields.
  bool checkFieldNames(const Json& fields, const TypeInfo& t, const std::string* file, const ObjectPlan& o) {
    for (auto& [k, v] : fields.items())
      if (k != "type" && k != "enabled" && !t.field(k)) return fail(*file, o.id, t.name + "." + k, "unknown field");
    return true;
  }

  bool newObject(const std::string* file, const std::string& scope, const std::string& id, int& index) {
    // The limit also keeps the index well within the range of int.
    if (plan_.objects_.size() >= kMaxObjects)
      return fail(*file, id, "objects", "more than " + std::to_string(kMaxObjects) + " objects");
    index = static_cast<int>(plan_.objects_.size());
    ObjectPlan o;
    o.id = scope + id;
    o.scope = scope;
    o.file = file;
    // The id doubles as the name until a "name" property replaces it. `id` is never empty here:
    // expand refuses empty ones and makes up "#N" for entries without one.
    o.name = id[0] == '#' ? "Object" : id;
    plan_.objects_.push_back(std::move(o));
    plan_.ids[scope + id] = index;
    return true;
  }

  // An object entry's properties and components (instance entries add theirs to the template's root).
  bool readEntry(const Json& e, const std::string* file, int index) {
    const bool instance = e.contains("prefab");
    for (auto& [k, v] : e.items()) {
      // Fetched again for each key because expandModel adds objects, which can move the list and
      // leave an older reference dangling.
      ObjectPlan& o = plan_.objects_[static_cast<size_t>(index)];
      // "overrides" is skipped only for instances, where expandInstance applies it afterwards. On
      // a plain object it falls through and is reported as an unknown field.
      if (k == "id" || k == "parent" || (instance && (k == "prefab" || k == "overrides"))) continue;
      if (k == "components") {
        if (!readComponents(v, file, o)) return false;
        continue;
      }
      if (k == "model") {
        if (!expandModel(v, file, index)) return false;
        continue;
      }
      std::string message;
      bool known = false;
      if (!readProperty(k, v, o, message, known)) return fail(*file, o.id, k, known ? message : "unknown field");
    }
    return true;
  }

  // A model's nodes become children of the object: ids "OBJECT/NODE", named after the nodes, each
  // with a mesh filter and renderer for its part (a node of several parts gets children "NODE.k").
  bool expandModel(const Json& v, const std::string* file, int owner) {
    // A copy, since the object it comes from may move when nodes are added below.
    std::string ownerId = plan_.objects_[static_cast<size_t>(owner)].id;
    if (!v.is_string()) return fail(*file, ownerId, "model", "expected a .glb file name, found " + jsonKind(v));
    const std::string& rel = v.get_ref<const std::string&>();
    // Any ".." in the text is refused, so unlike a prefab path a name such as "a..b.glb" fails
    // here.
    if (rel.empty() || rel[0] == '/' || rel.find("..") != std::string::npos)
      return fail(*file, ownerId, "model", "'" + rel + "' must name a file inside the assets folder");
    std::string why;
    std::string path = assetsDir_ + "/" + rel;
    auto model = Model::cached(path, why);
    if (!model) return fail(*file, ownerId, "model", why);
    const TypeInfo* filterType = Registry::instance().find("MeshFilter");
    const TypeInfo* rendererType = Registry::instance().find("MeshRenderer");
    if (!filterType || !rendererType) return fail(*file, ownerId, "model", "the renderer's components are not registered");
    auto doc = std::make_shared<Json>(Json::array());
    // Maps a model node to its object in the plan. A node's parent has to come earlier in the
    // model's list, because its entry is filled in only when that parent is added.
    std::vector<int> planIndex(model->nodes.size());
    size_t partIndex = 0;
    // Components are built from JSON that the plan keeps alive with its documents.
    auto pieces = [&](const ModelPart& part) {
      // Parts are numbered across the whole model, not per node: if the first node has two parts
      // they are 0 and 1, and the next node's first part is 2. The parts must therefore be visited
      // in node order, then part order.
      Json filter = {{"mesh", {{"model", path}, {"part", partIndex++}}}};
      Json renderer = Json::object();
      ModelMaterial mat;
      if (part.material >= 0) mat = model->materials[static_cast<size_t>(part.material)];
      // Encodes a linear colour channel with a 2.2 gamma, so 0.5 becomes about 0.73. Negative
      // input is raised to zero because a fractional power of it would be NaN. Alpha and emission
      // are written unencoded.
      auto srgb = [](float c) { return std::pow(std::max(c, 0.0f), 1 / 2.2f); };
      renderer["color"] = {srgb(mat.baseColor.r), srgb(mat.baseColor.g), srgb(mat.baseColor.b), mat.baseColor.a};
      if (!mat.baseColorTexture.empty()) renderer["texture"] = mat.baseColorTexture;
      Json m = {{"_Metallic", mat.metallic}, {"_Roughness", mat.roughness}};
      if (mat.emissive.sqrMagnitude() > 0) m["_Emission"] = {mat.emissive.x, mat.emissive.y, mat.emissive.z};
      if (!mat.normalTexture.empty()) m["_NormalMap"] = mat.normalTexture;
      if (!mat.emissiveTexture.empty()) m["_EmissionMap"] = mat.emissiveTexture;
      if (mat.tileMetres > 0) m["_TileMetres"] = mat.tileMetres;
      renderer["material"] = std::move(m);
      if (mat.transparent) renderer["castShadows"] = false;
      doc->push_back(std::move(filter));
      doc->push_back(std::move(renderer));
    };
    for (size_t n = 0; n < model->nodes.size(); ++n) {
      const ModelNode& node = model->nodes[n];
      int parent = node.parent < 0 ? owner : planIndex[static_cast<size_t>(node.parent)];
      std::string base = plan_.objects_[static_cast<size_t>(parent)].id + "/" + node.name;
      std::string id = base;
      // Nodes may share a name. The second "wheel" under one parent gets the id "wheel.2", then
      // "wheel.3", while its object name stays "wheel".
      for (int k = 2; plan_.ids.count(id); ++k) id = base + "." + std::to_string(k);
      auto add = [&](const std::string& objectId, const std::string& name, int parentIndex, const ModelPart* part, Vec3 position,
                     Quat rotation, Vec3 scale) {
        if (plan_.objects_.size() >= kMaxObjects) return -1;
        int index = static_cast<int>(plan_.objects_.size());
        ObjectPlan o;
        o.id = objectId;
        o.scope = plan_.objects_[static_cast<size_t>(owner)].scope;
        o.file = file;
        o.name = name;
        o.parent = parentIndex;
        o.position = position, o.rotation = rotation, o.scale = scale;
        if (part) {
          // Remembers where this part's filter will land; its renderer follows directly after. The
          // fields stay null for now, since later additions can move the array's elements.
          size_t at = doc->size();
          pieces(*part);
          o.components.push_back({filterType, nullptr, {}});
          o.components.push_back({rendererType, nullptr, {}});
          pendingFields_.push_back({index, doc, at});
        }
        plan_.objects_.push_back(std::move(o));
        plan_.ids[objectId] = index;
        return index;
      };
      const ModelPart* first = node.parts.empty() ? nullptr : &node.parts[0];
      // A node without parts is still added, with no components, because its transform and its
      // children depend on it.
      int me = add(id, node.name, parent, first, node.position, node.rotation, node.scale);
      if (me < 0) return fail(*file, ownerId, "model", "more than " + std::to_string(kMaxObjects) + " objects");
      planIndex[n] = me;
      // One object carries one filter and renderer pair, so further parts become children of the
      // node and move with it.
      for (size_t k = 1; k < node.parts.size(); ++k)
        if (add(id + "." + std::to_string(k), node.name + "." + std::to_string(k), me, &node.parts[k], {}, {}, {1, 1, 1}) < 0)
          return fail(*file, ownerId, "model", "more than " + std::to_string(kMaxObjects) + " objects");
    }
    plan_.documents.push_back(doc);
    // The component plans point into the document only now that it stops growing.
    for (const PendingFields& p : pendingFields_) {
      // Such an object was created with exactly these two components, in the order in which the
      // filter and renderer were appended to the document.
      auto& comps = plan_.objects_[static_cast<size_t>(p.object)].components;
      comps[0].fields = &(*p.doc)[p.at];
      comps[1].fields = &(*p.doc)[p.at + 1];
    }
    // The list is shared between models, so leftovers would be applied again by the next one.
    pendingFields_.clear();
    return true;
  }

  bool addObject(const Json& e, const std::string* file, const std::string& scope, const std::string& id, int& index) {
    return newObject(file, scope, id, index) && readEntry(e, file, index);
  }

  // Expands the template first, then reads the instance entry on top of its root, then applies the
  // overrides. Later steps win: if the entry and an override both set the root's position, the
  // override's value stays.
  bool expandInstance(const Json& e, const std::string* file, const std::string& scope, const std::string& id, int& index) {
    const Json& pj = e["prefab"];
    if (!pj.is_string()) return fail(*file, scope + id, "prefab", "expected a file name, found " + jsonKind(pj));
    std::string path = pj.get<std::string>();
    if (!staysInAssets(path))
      return fail(*file, scope + id, "prefab",
                  "'" + path + "' leaves the assets folder (a prefab path is relative, without '..')");
    // The stack holds the prefabs being expanded right now, so using one file twice side by side
    // is fine. Paths are compared as text; a cycle spelled differently, such as "./a.json", is
    // stopped by the depth limit instead.
    if (std::find(stack_.begin(), stack_.end(), path) != stack_.end()) {
      std::string chain;
      for (auto& s : stack_) chain += s + " -> ";
      return fail(*file, scope + id, "prefab", "prefab cycle " + chain + path);
    }
    if (stack_.size() >= kMaxPrefabDepth) return fail(*file, scope + id, "prefab", "prefabs nested too deeply");
    std::shared_ptr<const Json> doc;
    const std::string* prefabFile = nullptr;
    // A file is read and parsed once per scene, but expanded anew for each instance. The
    // instances' component plans then point at the same JSON.
    if (auto it = cache_.find(path); it != cache_.end()) {
      doc = it->second.first;
      prefabFile = it->second.second;
    } else {
      std::string text;
      if (!readTextFile(assetsDir_ + "/" + path, text))
        return fail(*file, scope + id, "prefab", "cannot read '" + path + "' in '" + assetsDir_ + "'");
      prefabFile = fileName(path);
      if (!parse(text, prefabFile, doc)) return false;
      cache_[path] = {doc, prefabFile};
    }
    // Makes sure that expansion adds at least one object, which the use of `first` as an index
    // below relies on. A bare list gets past this test and is refused by expand.
    const Json& objects = doc->is_object() && doc->contains("objects") ? (*doc)["objects"] : *doc;
    if (!objects.is_array() || objects.empty() || !objects[0].is_object())
      return fail(*prefabFile, "#0", "objects", "a prefab needs at least one object");

    std::string inner = scope + id + "/";
    // The template's first entry lands at this index even when it is an instance itself, since its
    // own root is then the next object added.
    size_t first = plan_.objects_.size();
    std::vector<int> roots;
    stack_.push_back(path);
    bool ok = expand(*doc, prefabFile, inner, roots);
    stack_.pop_back();
    if (!ok) return false;
    index = static_cast<int>(first);  // the template's first object is its root
    ObjectPlan& root = plan_.objects_[first];
    root.id = scope + id;  // its references still resolve inside the instance first
    // Adds a second key for the root and keeps the first. For instance "car" with template root
    // "body", both "car" and "car/body" lead to it, so overrides can still address "body".
    plan_.ids[scope + id] = index;
    // An instance is a single tree: the template's other parentless objects are hung under its
    // root.
    for (int r : roots)
      if (r != index) plan_.objects_[static_cast<size_t>(r)].parent = index;

    if (!readEntry(e, file, index)) return false;
    if (e.contains("overrides")) return applyOverrides(e["overrides"], file, scope + id, inner);
    return true;
  }

  bool applyOverrides(const Json& ov, const std::string* file, const std::string& instanceId, const std::string& inner) {
    if (!ov.is_object()) return fail(*file, instanceId, "overrides", "expected an object of inner ids, found " + jsonKind(ov));
    for (auto& [innerId, changes] : ov.items()) {
      std::string where = "overrides." + innerId;
      // Keys are ids as seen from inside the prefab. For instance "car", "wheel" finds
      // "car/wheel", "wheel/rim" reaches into a nested instance, and "#2" finds an unnamed third
      // entry.
      auto it = plan_.ids.find(inner + innerId);
      if (it == plan_.ids.end()) return fail(*file, instanceId, where, "no object '" + innerId + "' in the prefab");
      if (!changes.is_object()) return fail(*file, instanceId, where, "expected an object, found " + jsonKind(changes));
      // This reference may be held through the loop because nothing in it adds objects.
      ObjectPlan& o = plan_.objects_[static_cast<size_t>(it->second)];
      for (auto& [k, v] : changes.items()) {
        std::string message;
        bool known = false;
        if (readProperty(k, v, o, message, known)) continue;
        if (known) return fail(*file, instanceId, where + "." + k, message);
        const TypeInfo* t = Registry::instance().find(k);
        if (!t || !t->factory) return fail(*file, instanceId, where + "." + k, "unknown type '" + k + "'");
        if (!v.is_object()) return fail(*file, instanceId, where + "." + k, "expected an object of fields, found " + jsonKind(v));
        // With several components of one type on the object, the override goes to the first.
        auto c = std::find_if(o.components.begin(), o.components.end(), [t](const ComponentPlan& p) { return p.type == t; });
        if (c == o.components.end()) return fail(*file, instanceId, where + "." + k, "the object has no component '" + k + "'");
        if (!checkFieldNames(v, *t, file, o)) return false;
        // Overrides are stacked, not merged. A nested prefab is fully expanded before its
        // surroundings, so the list runs from the innermost to the outermost. The file is stored
        // along with the values because it differs from the one that declared the component.
        c->overrides.emplace_back(&v, file);
      }
    }
    return true;
  }

  // A generated object whose two components still need their field pointers: `at` is the filter's
  // position in `doc`, and the renderer sits at `at` + 1.
  struct PendingFields {
    int object;
    std::shared_ptr<Json> doc;
    size_t at;
  };

  JsonScenePlan& plan_;
  std::string assetsDir_;
  std::vector<PendingFields> pendingFields_;
  // Paths of the prefabs being expanded, outermost first.
  std::vector<std::string> stack_;
  // Parsed prefabs by authored path, with the file name that the plan owns.
  std::map<std::string, std::pair<std::shared_ptr<const Json>, const std::string*>> cache_;
};

}  // namespace

std::unique_ptr<ScenePlan> prepareNamedSceneText(const std::string& text, const std::string& file, const std::string& assetsDir,
                                                 const std::string& sceneName, std::string& error) {
  auto plan = std::make_unique<JsonScenePlan>();
  // Set before reading starts, because the reader's messages take their prefix from it.
  plan->sceneName = sceneName;
  Reader reader(*plan, assetsDir);
  const std::string* name = reader.fileName(file);
  std::shared_ptr<const Json> doc;
  std::vector<int> roots;
  bool ok = false;
  try {
    // The hierarchy check comes last since it needs the parents of the whole plan, including those
    // set by prefab instances. The scene's own roots are collected but need no further work.
    ok = reader.parse(text, name, doc) && reader.expand(*doc, name, "", roots) && reader.checkHierarchy();
  } catch (const std::exception& e) {
    // An exception leaves `ok` false, so it ends in the same null result as an ordinary error.
    reader.error = (sceneName.empty() ? "" : "Cannot load scene '" + sceneName + "': ") + file + ": " + e.what();
  }
  if (!ok) {
    error = reader.error;
    return nullptr;
  }
  return plan;
}

std::unique_ptr<ScenePlan> prepareSceneText(const std::string& text, const std::string& file, const std::string& assetsDir,
                                            std::string& error) {
  // With an empty scene name, messages begin at the file name.
  return prepareNamedSceneText(text, file, assetsDir, "", error);
}

FileSceneSource::FileSceneSource(std::string assetsDir) : assetsDir_(std::move(assetsDir)) {}

// Replaces earlier text of the same name. It is parsed on each prepare, so mistakes in it surface
// there and not here.
void FileSceneSource::addText(const std::string& name, std::string text) { texts_[name] = std::move(text); }

// Text added in code wins over a file of the same name. Otherwise "Desert" is read from
// "scenes/Desert.json" in the assets folder, whereas "levels/test.json" is used as a path
// unchanged.
std::unique_ptr<ScenePlan> FileSceneSource::prepare(const std::string& name, std::string& error) {
  if (auto it = texts_.find(name); it != texts_.end())
    return prepareNamedSceneText(it->second, name + ".json", assetsDir_, name, error);
  bool isPath = endsWith(name, ".json");
  std::string path = isPath ? name : assetsDir_ + "/scenes/" + name + ".json";
  std::string shown = isPath ? name : "scenes/" + name + ".json";
  std::string text;
  if (!readTextFile(path, text)) {
    error = "Cannot load scene '" + name + "': the file '" + path + "' cannot be read";
    return nullptr;
  }
  return prepareNamedSceneText(text, shown, assetsDir_, name, error);
}

bool readBuildList(const std::string& assetsDir, std::vector<std::string>& names, std::string& error) {
  std::string path = assetsDir + "/build.json";
  std::string text;
  if (!readTextFile(path, text)) {
    error = "The build list '" + path + "' cannot be read";
    return false;
  }
  Json j;
  std::string problem;
  if (!parseJson(text, j, problem)) {
    error = "The build list '" + path + "' is " + problem;
    return false;
  }
  // Both ["Menu"] and {"scenes": ["Menu"]} are accepted. The inner list is copied out before it
  // replaces the document that holds it.
  if (j.is_object() && j.contains("scenes")) j = Json(j["scenes"]);
  if (!j.is_array()) {
    error = "The build list '" + path + "' must be a list of scene names";
    return false;
  }
  // `names` is untouched if the file is unreadable or has the wrong shape, but a bad entry leaves
  // those before it in the list. Use it only when the result is true.
  names.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_string() || j[i].get_ref<const std::string&>().empty()) {
      error = "The build list '" + path + "': entry " + std::to_string(i) + " is not a scene name";
      return false;
    }
    // A listed name is read from the assets folder's scenes; a ".json" name would be read as a
    // path from the working directory.
    const std::string& name = j[i].get_ref<const std::string&>();
    if (!staysInAssets(name) || endsWith(name, ".json")) {
      error = "The build list '" + path + "': entry " + std::to_string(i) + " '" + name +
              "' leaves the assets folder (a scene name is not a path)";
      return false;
    }
    names.push_back(j[i].get<std::string>());
  }
  return true;
}

bool useAssetsFolder(Engine& engine, const std::string& assetsDir, std::string& error) {
  std::vector<std::string> names;
  // The list is read before the engine is touched, so a failure leaves its current source and
  // build list in place.
  if (!readBuildList(assetsDir, names, error)) return false;
  engine.scenes().setSource(std::make_unique<FileSceneSource>(assetsDir));
  engine.scenes().setBuildList(std::move(names));
  return true;
}

bool loadSceneText(Engine& engine, const std::string& text, std::string& error, const std::string& name) {
  // An installed file source is reused, keeping its folder and added texts. Any other source is
  // replaced by a new one, whose folder comes from the environment variable, or is "assets" when
  // that is unset or empty.
  auto* source = dynamic_cast<FileSceneSource*>(engine.scenes().source());
  if (!source) {
    const char* env = std::getenv("SKIDLINE_ASSETS");
    auto fresh = std::make_unique<FileSceneSource>(env && *env ? env : "assets");
    source = fresh.get();
    engine.scenes().setSource(std::move(fresh));
  }
  // The text has to be in the source before loading, or prepare would look for a file of this
  // name.
  source->addText(name, text);
  engine.scenes().addScene(name);
  // loadNow reports just success or failure, so the reason is taken from the log. Comparing sizes
  // keeps an older entry from being passed off as the cause.
  size_t before = Log::entries().size();
  if (engine.scenes().loadNow(name)) return true;
  const auto& log = Log::entries();
  error = log.size() > before ? log.back().text : "Cannot load scene '" + name + "'";
  return false;
}

}  // namespace platform
