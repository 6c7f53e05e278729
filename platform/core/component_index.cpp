/*
 * Builds a type's list by one scan on the first request, then appends attached components and
 * sweeps out destroyed ones. Sorting is put off until the next list() call, so a run of
 * out-of-order attachments costs one sort.
 */
#include "platform/core/component_index.h"

#include <algorithm>

#include "platform/core/component.h"

namespace platform {

namespace {
bool sceneOrder(const Component* a, const Component* b) {
  uint64_t oa = a->gameObject().serial(), ob = b->gameObject().serial();
  return oa != ob ? oa < ob : a->attachSerial() < b->attachSerial();
}
}  // namespace

const std::vector<Component*>& ComponentIndex::list(TypeQueryId id, const std::vector<std::unique_ptr<Object>>& objects) {
  if (id >= entries_.size()) entries_.resize(id + 1);
  auto& slot = entries_[id];
  if (!slot) slot = std::make_unique<Entry>();
  Entry& e = *slot;
  if (!e.tracked) {
    e.tracked = true;
    tracked_.push_back(id);
    for (auto& o : objects)
      for (auto& c : o->components())
        if (c && !c->destroyed() && c->componentClass().is(id, *c)) e.items.push_back(c.get());
  } else if (e.unsorted) {
    std::sort(e.items.begin(), e.items.end(), sceneOrder);
  }
  e.unsorted = false;
  return e.items;
}

void ComponentIndex::attached(Component& c) {
  ComponentClass& cls = c.componentClass();
  for (TypeQueryId id : tracked_) {
    if (!cls.is(id, c)) continue;
    Entry& e = *entries_[id];
    // Adding to object 3 when the last item belongs to object 7 breaks the order; the next list()
    // call restores it.
    if (!e.items.empty() && sceneOrder(&c, e.items.back())) e.unsorted = true;
    e.items.push_back(&c);
  }
}

// Marks the affected lists first, so each is swept once however many components died. The
// components must still exist because their class and destroyed flag are read here.
void ComponentIndex::compact(const std::vector<Component*>& dead) {
  for (Component* c : dead) {
    ComponentClass& cls = c->componentClass();
    for (TypeQueryId id : tracked_)
      if (cls.is(id, *c)) entries_[id]->stale = true;
  }
  for (TypeQueryId id : tracked_) {
    Entry& e = *entries_[id];
    if (!e.stale) continue;
    e.stale = false;
    std::erase_if(e.items, [](Component* c) { return c->destroyed(); });
  }
}

}  // namespace platform
