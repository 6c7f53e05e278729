#pragma once
// The seam between the application and the subsystems: each subsystem registers, from its own
// source file, how it joins an engine, which dump sections it writes and which input-script
// events it understands. Nothing here names a subsystem.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/engine.h"

namespace platform {

struct RunOptions {
  bool headless = true;
  bool render = false;  // headless runs render offscreen only when a screenshot is asked for
  // Headless runs that only want the last frame's picture draw from this frame on (earlier frames
  // keep the renderer's bookkeeping without drawing); 0 draws every frame.
  long renderFromFrame = 0;
  std::string assetsDir = "assets";
  int width = 1280;
  int height = 720;
  unsigned seed = 0;
  bool autopilot = false;
};

// The order in which subsystems join an engine, and so the order in which the engine calls them in
// every phase of a frame (fixed step, frame start and end, render, GUI, present). The one place
// that orders them: a new subsystem takes its place in this list.
enum class SystemOrder {
  Window,  // first: the window and its GL context exist before anything draws or reads events
  Input,   // the frame's keys, axes and script events, before any component reads them
  Physics,
  Animation,
  Audio,
  Ui,
  Render,    // draws the scene the others left, then the GUI over it
  GameData,  // game catalogues read from the run's assets folder (links); no per-frame work
};
bool registerSystemFactory(SystemOrder order, std::function<void(Engine&, const RunOptions&)> add);
void setupEngine(Engine& engine, const RunOptions& options);
const RunOptions& currentRunOptions();
// Replaces the current options without setting up an engine (tests that run with, say, the autopilot on).
void setCurrentRunOptions(const RunOptions& options);

bool registerDumpSection(const std::string& key, std::function<nlohmann::json(Engine&)> section);
// Sections in the order they were registered.
void forEachDumpSection(const std::function<void(const std::string&, const std::function<nlohmann::json(Engine&)>&)>& fn);

using ScriptEventHandler = std::function<bool(Engine&, const nlohmann::json& event, std::string& error)>;
bool registerScriptEvent(const std::string& key, ScriptEventHandler handler);
const ScriptEventHandler* findScriptEvent(const std::string& key);

}  // namespace platform
