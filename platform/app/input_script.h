#pragma once
// Input scripts of the headless runner: a list of events, each with the frame it applies at.
//
//   [ {"frame": 0, "key": "w", "down": true}, {"frame": 10, "axis": "Vertical", "value": 1},
//     {"frame": 20, "button": "Fire2", "down": true}, {"frame": 30, "click": "Canvas/Play"},
//     {"frame": 31, "select": "Canvas/Quality", "value": 2}, {"frame": 40, "mouse": [100, 200]},
//     {"frame": 41, "mouseButton": 0, "down": true}, {"frame": 50, "dump": "after start"},
//     {"frame": 60, "call": {"object": "Menu", "component": "ChangeScene", "method": "ChangeToScene", "arg": "1"}} ]
//
// ("{"events": [...]}" is read too.) "call" and "dump" are handled by the runner; every other kind
// goes to the subsystem that registered it (registerScriptEvent); a kind nobody handles is an
// error in the game's log, and the run goes on.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/data/registry.h"

namespace platform {

struct ScriptEvent {
  long frame = 0;
  std::string kind;  // key, axis, button, click, select, call, mouse, mouseButton, dump
  nlohmann::json event;
};

// Reads and checks a script (events sorted by frame, in file order within a frame).
bool parseInputScript(const std::string& text, const std::string& file, std::vector<ScriptEvent>& out, std::string& error);

// Runs a "call" event: the registered operation of a component on the object at a path.
bool runCallEvent(Engine& engine, const nlohmann::json& call, std::string& error);

// Applies one event other than "dump"; false with an error for the log.
bool applyScriptEvent(Engine& engine, const ScriptEvent& e, std::string& error);

}  // namespace platform
