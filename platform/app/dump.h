#pragma once
// The headless runner's dump: the state of the run as JSON, the same bytes for the same run.
//
// Sections written here: frame (frames run so far), time (scaled game seconds), timeScale, scene
// (the active scene), openScenes, loadRequests ({frame, scene | index, way, refused}), sceneHistory
// ({frame, scene}), log ({frame, channel, text}), objects ({path, active, activeInHierarchy, tag,
// position, rotation (world Euler degrees), components (registered type names)}, scene by scene,
// each hierarchy depth first), prefs, opened (links), quit, screenshots. Other subsystems add
// theirs through registerDumpSection; the sections above take precedence over a same-named one.
// Numbers are rounded (positions and angles to 4 decimals, times to 6) so that the text does not
// carry float noise; no addresses or wall-clock times are written.
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"

namespace platform {

// `v` rounded to `decimals` places; negative zero reads 0 and non-finite values read null.
nlohmann::json dumpNumber(double v, int decimals = 4);

nlohmann::json dumpState(Engine& engine);

// Writes JSON text to `path` (through a temporary file and a rename); false when it cannot.
bool writeJsonFile(const std::string& path, const nlohmann::json& j, std::string& error);

}  // namespace platform
