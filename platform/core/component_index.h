#pragma once
// The engine's lists of components by type, so that look-ups by type and the systems that serve
// one kind of component never walk the whole scene. A type's list is built the first time it is
// asked for and then kept up to date as components are attached and destroyed. Lists hold
// components in scene order (object creation order, then the order they were attached); the
// caller filters out the destroyed, the inactive and those of scenes not yet open.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component_class.h"

namespace platform {

class Component;
class Object;

class ComponentIndex {
 public:
  const std::vector<Component*>& list(TypeQueryId id, const std::vector<std::unique_ptr<Object>>& objects);
  void attached(Component& c);
  // Drops the given destroyed components from the lists they are in; run before they are freed.
  void compact(const std::vector<Component*>& dead);
  void clear() { entries_.clear(), tracked_.clear(); }

 private:
  struct Entry {
    bool tracked = false;
    bool unsorted = false;
    bool stale = false;  // holds a destroyed component
    std::vector<Component*> items;
  };
  std::vector<std::unique_ptr<Entry>> entries_;  // by type number; stable while callers iterate
  std::vector<TypeQueryId> tracked_;
};

}  // namespace platform
