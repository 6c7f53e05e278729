/*
 * Keeps what subsystems register (engine factories, dump sections, script event handlers) together
 * with the current run options in one shared state. setupEngine() runs the factories by
 * SystemOrder, whatever order they were registered in, while dump sections keep their registration
 * order.
 */
#include "platform/app/engine_setup.h"

#include <algorithm>
#include <map>
#include <vector>

namespace platform {

namespace {
struct SetupState {
  std::vector<std::pair<SystemOrder, std::function<void(Engine&, const RunOptions&)>>> factories;
  std::vector<std::pair<std::string, std::function<nlohmann::json(Engine&)>>> dumps;
  std::map<std::string, ScriptEventHandler> events;
  RunOptions options;
};
SetupState& state() {
  // Built on first use, so a registration made during another source file's static initialization
  // finds it ready.
  static SetupState s;
  return s;
}
}  // namespace

bool registerSystemFactory(SystemOrder order, std::function<void(Engine&, const RunOptions&)> add) {
  state().factories.emplace_back(order, std::move(add));
  return true;
}

void setupEngine(Engine& engine, const RunOptions& options) {
  // Stored before the factories run, so one that calls currentRunOptions() sees this run's
  // options.
  state().options = options;
  // Sorts a copy and leaves the registered list alone. The stable sort keeps factories of equal
  // order in the order they were registered.
  auto f = state().factories;
  std::stable_sort(f.begin(), f.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [order, add] : f) add(engine, options);
}

const RunOptions& currentRunOptions() { return state().options; }
void setCurrentRunOptions(const RunOptions& options) { state().options = options; }

bool registerDumpSection(const std::string& key, std::function<nlohmann::json(Engine&)> section) {
  state().dumps.emplace_back(key, std::move(section));
  return true;
}

void forEachDumpSection(const std::function<void(const std::string&, const std::function<nlohmann::json(Engine&)>&)>& fn) {
  for (auto& [k, f] : state().dumps) fn(k, f);
}

bool registerScriptEvent(const std::string& key, ScriptEventHandler handler) {
  // A later handler for the same key replaces the earlier one.
  state().events[key] = std::move(handler);
  return true;
}

// The pointer leads into the map, whose entries do not move when other keys are added.
const ScriptEventHandler* findScriptEvent(const std::string& key) {
  auto it = state().events.find(key);
  return it == state().events.end() ? nullptr : &it->second;
}

}  // namespace platform
