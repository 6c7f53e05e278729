#pragma once
// The player's progress: the highest released level, kept in the preference store under
// "levelMenuMo" and, while the game runs, in ButtonSettings. Result screens raise it; the level
// select's buttons unlock from it.
#include <string>
#include <vector>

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

  // Raises the released level to `level` and stores it; progress never goes back. Reads the
  // store first, so a run that has not shown a level select yet cannot lower stored progress.
  static void release(int level);
  // The highest released level, from the store when it holds more than this run has seen.
  static int highestReleased();
};

// In every level scene: which level this is and what follows it. When the level is left for one
// of its win scenes, the next level is released at once, whatever the player does next.
class LevelRecord : public platform::Component {
 public:
  int Level = 0;
  std::string nextLevel;               // scene of the level after this one ("" for the last)
  std::vector<std::string> winScenes;  // scenes this level's win loads

  struct Played {
    int level = 0;
    std::string scene;      // the level's own scene, for a retry
    std::string nextLevel;  // what a win screen's next-level button loads
    bool won = false;
  };
  // The level played last in this run.
  static Played last;

  void onStart() override;
  void onDestroy() override;
};

// On a result screen, beside its ButtonSettings: after a win, the next-level button goes to the
// level after the one just won; after a loss, it retries the level just played.
class ResultLevel : public platform::Component {
 public:
  bool won = false;
  void onCreate() override;
};

// The main menu's Continue: loads the highest released level through the loading screen.
class ContinueLevel : public platform::Component {
 public:
  std::vector<std::string> levels;  // scene names in release order, level 1 first
  void Loadlevel();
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
