// The player's settings in the runner's dump, as the settings file would hold them.
#include "platform/app/engine_setup.h"
#include "platform/data/player_settings.h"

namespace platform {
namespace {
const bool registered =
    registerDumpSection("settings", [](Engine&) { return nlohmann::json::parse(PlayerSettings::instance().text()); });
}  // namespace
}  // namespace platform
