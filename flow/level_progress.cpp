#include "flow/level_progress.h"

#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/data/store.h"
#include "platform/ui/widgets.h"

int ButtonSettings::releasedLevelStatic = 1;

void ButtonSettings::onCreate() {
  auto& store = platform::Store::instance();
  if (store.hasKey(kReleasedLevelKey)) releasedLevelStatic = store.getInt(kReleasedLevelKey, releasedLevelStatic);
}

void ButtonSettings::ButtonNextLevel() {
  engine().scenes().loadScene(nextLevel);
  // Progress never goes back. The store is written out at the end of the frame.
  if (releasedLevelStatic <= releasedLevel) {
    releasedLevelStatic = releasedLevel;
    platform::Store::instance().setInt(kReleasedLevelKey, releasedLevel);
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
