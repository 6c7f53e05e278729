#pragma once
// The race HUD of a level with rivals: the player's lap and place on a label, and the loss when
// every rival has finished the race before the player.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Text;
}

namespace Vehicles::Car {

class AIRoute;

class RaceStanding : public platform::Component {
 public:
  platform::Ref<AIRoute> player;
  std::vector<platform::Ref<AIRoute>> rivals;
  platform::Ref<platform::Text> text;
  int laps = 1;           // laps of the race
  std::string loseScene;  // loaded when the last rival finishes ahead of the player

  void onFrame() override;
  // 1 for the leader: one more than the rivals further round the course.
  int place() const;

 private:
  bool lost_ = false;
};

}  // namespace Vehicles::Car
