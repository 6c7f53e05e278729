/*
 * Recorders for objects and for an engine system append to one log that the test owns, so an
 * entry's position tells when its callback ran relative to the others. Entries from the system
 * start with "sys." instead of an id. Each recorder keeps a plain pointer to the log, so the log
 * must outlive any recorder that can still receive a callback.
 */
#pragma once
// Components and systems that write every callback they get into a shared list, so tests can
// assert on the order of a frame: entries read "<id>.<callback>", e.g. "car.frame".
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace test {

using CallLog = std::vector<std::string>;

class RecordingComponent : public platform::Component {
 public:
  RecordingComponent(CallLog& log, std::string id) : log_(&log), id_(std::move(id)) {}
  void onCreate() override { rec("create"); }
  void onEnable() override { rec("enable"); }
  void onStart() override { rec("start"); }
  void onFixedStep() override { rec("fixed"); }
  void onFrame() override { rec("frame"); }
  void onLateFrame() override { rec("late"); }
  void onGui() override { rec("gui"); }
  void onDisable() override { rec("disable"); }
  void onDestroy() override { rec("destroy"); }
  const std::string& id() const { return id_; }

 protected:
  void rec(const std::string& what) { log_->push_back(id_ + "." + what); }

 private:
  CallLog* log_;
  std::string id_;
};

class RecordingSystem : public platform::EngineSystem {
 public:
  explicit RecordingSystem(CallLog& log) : log_(&log) {}
  void beginFrame() override { log_->push_back("sys.input"); }
  void fixedStep(float) override { log_->push_back("sys.physics"); }
  void afterFixedStep() override { log_->push_back("sys.contacts"); }
  void afterFrame() override { log_->push_back("sys.animation"); }
  void render() override { log_->push_back("sys.render"); }
  void guiBegin() override { log_->push_back("sys.guiBegin"); }
  void guiEnd() override { log_->push_back("sys.guiEnd"); }
  void present() override { log_->push_back("sys.present"); }
  void endFrame() override { log_->push_back("sys.endFrame"); }
  void objectDestroyed(platform::Object& o) override { log_->push_back("sys.destroyed " + o.name()); }

 private:
  CallLog* log_;
};

// The entries of `log` that start with "<id>.", in order.
inline CallLog entriesOf(const CallLog& log, const std::string& id) {
  CallLog out;
  // The dot is part of the prefix, so id "car" picks up "car.frame" but not "car2.frame".
  // Searching backwards from position 0 tests the start of the entry alone.
  for (auto& e : log)
    if (e.rfind(id + ".", 0) == 0) out.push_back(e);
  return out;
}

// Finds the first occurrence only. A missing entry gives -1, which compares as earlier than any
// real position, so check that both entries exist before comparing their order.
inline long indexOf(const CallLog& log, const std::string& entry) {
  auto it = std::find(log.begin(), log.end(), entry);
  return it == log.end() ? -1 : static_cast<long>(it - log.begin());
}

}  // namespace test
