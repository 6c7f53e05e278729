/*
 * Refreshes the lap and place label each frame, then loads the losing scene once if every rival
 * has done the laps before the player.
 */
#include "vehicles/arcade/race_standing.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/ui/widgets.h"
#include "vehicles/arcade/ai_route.h"

namespace Vehicles::Car {

int RaceStanding::place() const {
  const AIRoute* me = player.get();
  if (!me) return 0;
  int ahead = 0;
  // Ties don't count as ahead and null rivals are skipped: a player at 900 against 900 and 950 is
  // second.
  for (const auto& r : rivals)
    if (const AIRoute* rival = r.get(); rival && rival->distanceTravelled() > me->distanceTravelled()) ++ahead;
  return ahead + 1;
}

void RaceStanding::onFrame() {
  const AIRoute* me = player.get();
  if (!me) return;
  if (platform::Text* t = text.get()) {
    // Capped so that a player with 3 of 3 laps done still reads 3, not 4.
    int lap = std::clamp(me->laps() + 1, 1, std::max(1, laps));
    t->setText("Lap " + std::to_string(lap) + "/" + std::to_string(laps) + "   Pos " + std::to_string(place()) + "/" +
               std::to_string(rivals.size() + 1));
  }
  // The empty check matters because all_of is true for an empty list.
  if (lost_ || loseScene.empty() || rivals.empty() || me->laps() >= laps) return;
  bool allFinished = std::all_of(rivals.begin(), rivals.end(), [&](const platform::Ref<AIRoute>& r) {
    const AIRoute* rival = r.get();
    // A null rival counts as unfinished, which prevents the loss.
    return rival && rival->laps() >= laps;
  });
  if (allFinished) {
    lost_ = true;
    engine().scenes().loadScene(loseScene);
  }
}

SKIDLINE_REGISTER(RaceStanding, "Vehicles.Car.RaceStanding") {
  r.field("player", &RaceStanding::player);
  r.field("rivals", &RaceStanding::rivals);
  r.field("text", &RaceStanding::text);
  r.field("laps", &RaceStanding::laps);
  r.field("loseScene", &RaceStanding::loseScene);
}

}  // namespace Vehicles::Car
