#include "platform/core/object_path.h"

#include <cstdlib>

#include "platform/core/engine.h"

namespace platform {

namespace {

bool counts(const Object& o) { return !o.markedForDestruction(); }

// The objects a path segment chooses among: the children of `parent`, or the live roots.
std::vector<Object*> siblings(const Engine& engine, const Transform* parent) {
  std::vector<Object*> out;
  if (parent) {
    for (Transform* c : parent->children()) out.push_back(&c->gameObject());
  } else {
    for (Object* o : engine.liveObjects())
      if (!o->transform().parent()) out.push_back(o);
  }
  return out;
}

// "Name", or "Name[i]" for the i-th (from 0) of several siblings sharing the name, i >= 1.
std::string segment(const Object& o) {
  size_t index = 0;
  for (Object* s : siblings(o.engine(), o.transform().parent())) {
    if (s == &o) break;
    if (counts(*s) && s->name() == o.name()) ++index;
  }
  return index == 0 ? o.name() : o.name() + "[" + std::to_string(index) + "]";
}

// The sibling a "Name[i]" segment picks; null when the segment has no index.
Object* indexed(const std::vector<Object*>& among, const std::string& head) {
  size_t open = head.rfind('[');
  if (open == std::string::npos || head.back() != ']' || open + 2 >= head.size()) return nullptr;
  std::string digits = head.substr(open + 1, head.size() - open - 2);
  if (digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return nullptr;
  size_t want = static_cast<size_t>(std::atoi(digits.c_str()));
  std::string base = head.substr(0, open);
  for (Object* o : among)
    if (counts(*o) && o->name() == base && want-- == 0) return o;
  return nullptr;
}

// Walks down the names of `path` from `pos`, among the children of `parent` (or the roots),
// inactive objects included. A plain name tries every sibling of that name in turn.
Object* walk(const Engine& engine, const Transform* parent, const std::string& path, size_t pos) {
  size_t slash = path.find('/', pos);
  std::string head = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
  bool last = slash == std::string::npos;
  auto among = siblings(engine, parent);
  for (Object* o : among) {
    if (!counts(*o) || o->name() != head) continue;
    if (last) return o;
    if (Object* found = walk(engine, &o->transform(), path, slash + 1)) return found;
  }
  Object* o = indexed(among, head);
  if (!o || last) return o;
  return walk(engine, &o->transform(), path, slash + 1);
}

}  // namespace

std::string objectPath(const Object& object) {
  std::string path = segment(object);
  for (const Transform* t = object.transform().parent(); t; t = t->parent()) path = segment(t->gameObject()) + "/" + path;
  return path;
}

Object* findByPath(const Engine& engine, const std::string& path) {
  // Every name of a path is non-empty: "A//B", "/A" and "A/" name nothing.
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos) return nullptr;
  return walk(engine, nullptr, path, 0);
}

}  // namespace platform
