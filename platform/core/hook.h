#pragma once
// A list of callbacks that components subscribe to, e.g. "the level finished loading".
//   Hook<float> progressChanged;
//   progressChanged.add(*this, &LoadingBar::showProgress);   // dropped when this component dies
//   progressChanged(0.5f);
// An entry whose owner has been destroyed is never called again and drops out of the list.
// Entries added while the hook runs are first called the next time it runs; entries removed
// while it runs are not called any more.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/lifetime.h"

namespace platform {

template <class... Args>
class Hook {
 public:
  using Handler = std::function<void(Args...)>;
  using Ticket = uint64_t;  // 0 is never a valid ticket

  Hook() = default;
  Hook(const Hook&) = delete;
  Hook& operator=(const Hook&) = delete;

  // Calls `handler` while `owner` lives. Returns 0 (and adds nothing) for an owner already gone.
  Ticket add(const Lifetime& owner, Handler handler) {
    if (!owner.alive() || !handler) return 0;
    return push(&owner, owner.lifeToken(), std::move(handler));
  }
  // Calls `method` on `owner` while it lives.
  template <class T, class = std::enable_if_t<std::is_base_of_v<Lifetime, T>>>
  Ticket add(T& owner, void (T::*method)(Args...)) {
    T* self = &owner;
    return add(owner, [self, method](Args... args) { (self->*method)(std::forward<Args>(args)...); });
  }
  // A handler with no owner; it stays until removed.
  Ticket add(Handler handler) {
    if (!handler) return 0;
    return push(nullptr, nullptr, std::move(handler));
  }

  void remove(Ticket ticket) {
    for (auto& e : entries_)
      if (e->ticket == ticket) e->removed = true;
    compact();
  }
  void removeAll(const Lifetime& owner) {
    for (auto& e : entries_)
      if (e->owner == &owner) e->removed = true;
    compact();
  }
  void clear() {
    for (auto& e : entries_) e->removed = true;
    compact();
  }

  // Calls every live entry in the order they were added.
  void invoke(Args... args) {
    ++depth_;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      // Held so the entry survives a clear() or remove() from inside its own handler.
      std::shared_ptr<Entry> e = entries_[i];
      if (e->removed) continue;
      if (e->owned && e->alive.expired()) {
        e->removed = true;
        continue;
      }
      e->handler(args...);
    }
    --depth_;
    compact();
  }
  void operator()(Args... args) { invoke(std::forward<Args>(args)...); }

  // Live entries (owners still alive, not removed).
  size_t size() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const std::shared_ptr<Entry>& e) {
      return !e->removed && !(e->owned && e->alive.expired());
    }));
  }
  bool empty() const { return size() == 0; }

 private:
  struct Entry {
    const Lifetime* owner;
    bool owned;
    std::weak_ptr<char> alive;
    Ticket ticket;
    Handler handler;
    bool removed = false;
  };

  Ticket push(const Lifetime* owner, const std::shared_ptr<char>& token, Handler handler) {
    Ticket t = ++nextTicket_;
    entries_.push_back(std::make_shared<Entry>(Entry{owner, owner != nullptr, token, t, std::move(handler)}));
    return t;
  }
  void compact() {
    if (depth_ > 0) return;  // the running invoke compacts when it ends
    std::erase_if(entries_, [](const std::shared_ptr<Entry>& e) { return e->removed || (e->owned && e->alive.expired()); });
  }

  std::vector<std::shared_ptr<Entry>> entries_;
  Ticket nextTicket_ = 0;
  int depth_ = 0;
};

}  // namespace platform
