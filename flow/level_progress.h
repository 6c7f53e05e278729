#pragma once
// The player's progress: the highest released level, kept in the preference store under
// "levelMenuMo" and, while the game runs, in ButtonSettings. Result screens raise it; the level
// select's buttons unlock from it.
#include <string>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Image;
}

// The preference key of the released level; also the name of the level-select scene.
inline constexpr const char* kReleasedLevelKey = "levelMenuMo";

class ButtonSettings : public platform::Component {
 public:
  // The highest released level; level 1 is always released.
  static int releasedLevelStatic;

  int releasedLevel = 0;
  std::string nextLevel;

  void onCreate() override;
  void ButtonNextLevel();
  void ButtonMenu();
};

class LevelManagerUnlocked : public platform::Component {
 public:
  int Level = 0;
  platform::Ref<platform::Image> Image;

  void onStart() override;
  void LevelSelect(const std::string& _level);
  const std::string& chosenLevel() const { return LevelString; }

 private:
  std::string LevelString;
};
