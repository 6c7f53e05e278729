#include "platform/core/object_path.h"

#include "platform/core/engine.h"

namespace platform {

std::string objectPath(const Object& object) {
  std::string path = object.name();
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return path;
}

namespace {
// Walks down from `from` along the remaining names of `path` starting at `pos`, inactive children included.
Object* walk(Object& from, const std::string& path, size_t pos) {
  if (pos >= path.size()) return &from;
  size_t slash = path.find('/', pos);
  std::string head = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
  size_t next = slash == std::string::npos ? path.size() : slash + 1;
  for (Transform* child : from.transform().children()) {
    Object& o = child->gameObject();
    if (o.name() != head || o.markedForDestruction()) continue;
    if (Object* found = walk(o, path, next)) return found;
  }
  return nullptr;
}
}  // namespace

Object* findByPath(const Engine& engine, const std::string& path) {
  // Every name of a path is non-empty: "A//B", "/A" and "A/" name nothing.
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos) return nullptr;
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  size_t next = slash == std::string::npos ? path.size() : slash + 1;
  for (Object* o : engine.liveObjects()) {
    if (o->transform().parent() || o->name() != head || o->markedForDestruction()) continue;
    if (Object* found = walk(*o, path, next)) return found;
  }
  return nullptr;
}

}  // namespace platform
