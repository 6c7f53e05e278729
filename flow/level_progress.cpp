#include "flow/level_progress.h"

#include <algorithm>

#include "flow/level_loading.h"
#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/data/store.h"
#include "platform/ui/widgets.h"

int ButtonSettings::releasedLevelStatic = 1;

void ButtonSettings::onCreate() {
  auto& store = platform::Store::instance();
  // A stored 0 or less (an old or hand-edited file) still leaves level 1 released.
  if (store.hasKey(kReleasedLevelKey)) releasedLevelStatic = std::max(1, store.getInt(kReleasedLevelKey, releasedLevelStatic));
}

void ButtonSettings::ButtonNextLevel() {
  engine().scenes().loadScene(nextLevel);
  release(releasedLevel);
}

int ButtonSettings::highestReleased() {
  auto& store = platform::Store::instance();
  if (store.hasKey(kReleasedLevelKey))
    releasedLevelStatic = std::max(releasedLevelStatic, store.getInt(kReleasedLevelKey, releasedLevelStatic));
  return releasedLevelStatic;
}

void ButtonSettings::release(int level) {
  // Progress never goes back. The store is written out at the end of the frame.
  if (highestReleased() <= level) {
    releasedLevelStatic = level;
    platform::Store::instance().setInt(kReleasedLevelKey, level);
  }
}

void ButtonSettings::ButtonMenu() { engine().scenes().loadScene(kReleasedLevelKey); }

SKIDLINE_REGISTER(ButtonSettings, "ButtonSettings") {
  r.field("releasedLevel", &ButtonSettings::releasedLevel);
  r.field("nextLevel", &ButtonSettings::nextLevel);
  r.method("ButtonNextLevel", &ButtonSettings::ButtonNextLevel);
  r.method("ButtonMenu", &ButtonSettings::ButtonMenu);
}

void LevelManagerUnlocked::onStart() {
  bool unlocked = ButtonSettings::releasedLevelStatic >= Level;
  if (auto* button = getComponent<platform::Button>()) button->interactable = unlocked;
  if (Image) Image->setEnabled(!unlocked);
}

void LevelManagerUnlocked::LevelSelect(const std::string& _level) {
  LevelString = _level;
  engine().scenes().loadScene(_level);
}

SKIDLINE_REGISTER(LevelManagerUnlocked, "LevelManagerUnlocked") {
  r.field("Level", &LevelManagerUnlocked::Level);
  r.field("Image", &LevelManagerUnlocked::Image);
  r.method("LevelSelect", &LevelManagerUnlocked::LevelSelect);
}

// ---------------------------------------------------------------- which level was just played

LevelRecord::Played LevelRecord::last;

void LevelRecord::onStart() { last = {Level, engine().scenes().activeScene().name, nextLevel, false}; }

void LevelRecord::onDestroy() {
  // The scene replacing this one is the last direct load asked for.
  auto& scenes = engine().scenes();
  const auto& requests = scenes.requests();
  auto it = std::find_if(requests.rbegin(), requests.rend(),
                         [](const platform::LoadRequest& r) { return r.way == "direct" && !r.refused; });
  if (it == requests.rend()) return;
  std::string target = it->scene;
  if (target.empty() && it->index >= 0 && it->index < scenes.sceneCount()) target = scenes.buildList()[it->index];
  if (std::find(winScenes.begin(), winScenes.end(), target) == winScenes.end()) return;
  last = {Level, last.scene, nextLevel, true};
  if (!nextLevel.empty()) ButtonSettings::release(Level + 1);
}

SKIDLINE_REGISTER(LevelRecord, "LevelRecord") {
  r.field("Level", &LevelRecord::Level);
  r.field("nextLevel", &LevelRecord::nextLevel);
  r.field("winScenes", &LevelRecord::winScenes);
}

void ResultLevel::onCreate() {
  auto* results = getComponent<ButtonSettings>();
  const LevelRecord::Played& played = LevelRecord::last;
  if (!results || played.scene.empty()) return;  // reached without playing a level: as authored
  if (played.level <= 0) {
    // A scene outside the numbered levels (free roam) releases nothing: the next button goes on
    // to where the scene says after a win, or back into it after a loss.
    results->releasedLevel = 0;
    results->nextLevel = won && played.won && !played.nextLevel.empty() ? played.nextLevel : played.scene;
    return;
  }
  if (won && played.won && !played.nextLevel.empty()) {
    results->releasedLevel = played.level + 1;
    results->nextLevel = played.nextLevel;
  } else if (!won && !played.scene.empty()) {
    results->nextLevel = played.scene;
  }
}

SKIDLINE_REGISTER(ResultLevel, "ResultLevel") { r.field("won", &ResultLevel::won); }

void ContinueLevel::Loadlevel() {
  if (levels.empty()) return;
  int level = std::clamp(ButtonSettings::highestReleased(), 1, static_cast<int>(levels.size()));
  loadThroughLoadingScreen(levels[level - 1]);
}

SKIDLINE_REGISTER(ContinueLevel, "ContinueLevel") {
  r.field("levels", &ContinueLevel::levels);
  r.method("Loadlevel", &ContinueLevel::Loadlevel);
}
