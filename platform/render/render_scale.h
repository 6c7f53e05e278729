#pragma once
// The share of the screen's pixels the scene is drawn at: the quality level's scale times the
// player's render-scale setting.
#include <algorithm>

#include "platform/data/player_settings.h"
#include "platform/render/quality_settings.h"

namespace platform {

inline float renderScaleOf(const QualityLevel& q) {
  return std::clamp(q.renderScale * PlayerSettings::instance().getFloat("renderScale"), 0.25f, 1.0f);
}

}  // namespace platform
