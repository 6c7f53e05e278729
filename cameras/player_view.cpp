#include "cameras/player_view.h"

#include "platform/data/player_settings.h"

namespace player_view {

namespace {
constexpr float kUsualFieldOfView = 60;  // the setting that leaves the view as designed
}

float distanceFactor() { return platform::PlayerSettings::instance().getFloat("cameraDistance"); }

float fieldOfViewChange() { return platform::PlayerSettings::instance().getFloat("fieldOfView") - kUsualFieldOfView; }

}  // namespace player_view
