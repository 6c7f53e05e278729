#pragma once
// Pausing: the managers hold a pause status (one per manager class, kept for the whole run),
// toggle it from the pause keys or a button and set the global time scale (0 paused, 1 running).
// Listeners registered with SumPause hear every status change.
#include <functional>
#include <string>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/hook.h"
#include "platform/core/lifetime.h"

namespace platform {
class Image;
class SpriteRenderer;
}  // namespace platform

class PauseManager : public platform::Component {
 public:
  struct Row {
    bool* status;
    platform::Hook<bool>* listeners;
    bool (*instanceEmpty)();  // the start unpauses only while this holds
  };
  explicit PauseManager(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r);

  void onCreate() override;
  void onStart() override;
  void onFrame() override;
  void TogglePause();

 protected:
  // Stores the status, logs it, sets the time scale and tells the listeners.
  static void changeStatus(const Row& row, bool paused);

 private:
  bool detectEscapeKey = true;
  bool useEvent = false;
  std::string pausedSprite, playingSprite;
  platform::Ref<platform::Image> image;
  const Row* row_;
};

// The class-wide values of one manager class: its status, its listeners and its instance.
template <class Self, bool kStartChecksInstance>
class PauseManagerOf : public PauseManager {
 public:
  static inline platform::Ref<Self> instance;  // nothing assigns it

  static bool Status() { return status; }
  static void Status(bool paused) { changeStatus(row(), paused); }
  static void addPauseListener(const platform::Lifetime& owner, std::function<void(bool)> onPause) {
    pauseEvent.add(owner, std::move(onPause));
  }
  static void removePauseListener(const platform::Lifetime& owner) { pauseEvent.removeAll(owner); }

 protected:
  PauseManagerOf() : PauseManager(row()) {}

 private:
  static const Row& row() {
    static const Row r{&status, &pauseEvent, [] { return !kStartChecksInstance || !instance; }};
    return r;
  }
  static inline bool status = false;
  static inline platform::Hook<bool> pauseEvent;
};

class SumPause final : public PauseManagerOf<SumPause, true> {};
class SumPause2 final : public PauseManagerOf<SumPause2, false> {};

// Shows its "PauseMenuPanel" child while paused.
class PauseMenuExample : public platform::Component {
 public:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void OnPause(bool paused);
  void ResumeGame();

 private:
  platform::Ref<platform::Object> panel;
};

// Tints its sprite blue while paused, white otherwise.
class PauseObjectExample : public platform::Component {
 public:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;
  void OnPause(bool paused);

 private:
  platform::Ref<platform::SpriteRenderer> image;
};
