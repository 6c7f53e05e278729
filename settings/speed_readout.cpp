/*
 * Measures, frame by frame, the speed of the rigid body on the target's topmost object, rounds it
 * in the player's unit, and rewrites the label when the number or the unit has changed.
 */
#include "settings/speed_readout.h"

#include <cmath>

#include "platform/core/transform.h"
#include "platform/data/player_settings.h"
#include "platform/data/registry.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/widgets.h"

namespace {
constexpr float kKilometresPerHour = 3.6f;
constexpr float kMilesPerHour = 2.236936f;

// Drops the sign and falls back to km/h for a unit other than "mph": 24.2 * 3.6 = 87.12 gives 87.
int wholeSpeed(float metresPerSecond, const std::string& unit) {
  if (!std::isfinite(metresPerSecond)) return 0;
  return static_cast<int>(std::lround(std::fabs(metresPerSecond) * (unit == "mph" ? kMilesPerHour : kKilometresPerHour)));
}
}  // namespace

std::string SpeedReadout::readoutText(float metresPerSecond, const std::string& unit) {
  return std::to_string(wholeSpeed(metresPerSecond, unit)) + (unit == "mph" ? " mph" : " km/h");
}

void SpeedReadout::onFrame() {
  platform::Text* text = label.get();
  if (!text || !target) return;
  auto* body = target->root().gameObject().getComponent<platform::RigidBody>();
  float speed = body ? body->velocity().magnitude() : 0;
  std::string unit = platform::PlayerSettings::instance().getString("speedUnit");
  int shown = wholeSpeed(speed, unit);
  // The unit is compared too, since a standing car shows 0 in both.
  if (shown == shown_ && unit == shownUnit_) return;
  shown_ = shown;
  shownUnit_ = unit;
  text->setText(readoutText(speed, unit));
}

SKIDLINE_REGISTER(SpeedReadout, "SpeedReadout") {
  r.field("target", &SpeedReadout::target);
  r.field("label", &SpeedReadout::label);
}
