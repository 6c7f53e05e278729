#pragma once
// Starting levels from menus: buttons that load a scene through the loading screen, the loading
// scene's progress and "press any key" displays, additive loads, keys that go back to a menu
// through the loading screen, and quitting the game.
#include <string>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Slider;
class Text;
}  // namespace platform

// The scene every load through the loading screen shows first.
inline constexpr const char* kLoadingScene = "LoadScreen";
// Loads `sceneName` behind the loading scene, activating it as soon as it is ready.
void loadThroughLoadingScreen(const std::string& sceneName);

// A menu button that loads its row's scene when clicked (Loadlevel is bound to the click).
class MenuLevelButton : public platform::Component {
 public:
  struct Row {
    const char* scene;
  };
  explicit MenuLevelButton(const Row& row) : row_(&row) {}
  void Loadlevel();
  const char* sceneToLoad() const { return row_->scene; }
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

 private:
  const Row* row_;
};

SKIDLINE_FAMILY_MEMBER(Example, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example2, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example5, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example7, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example8, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example9, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example11, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example12, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example13, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example14, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example15, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example16, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example17, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example18, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example19, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example20, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(ExampleM, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(ExampleMCFR1, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(ExampleMTUFR1, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example14Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example15Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example17Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example20Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example21Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example22Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example22BikeTT, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example23Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example23BikeTT, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example24Bike, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example24BikeTT, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example16FR, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example16FR2, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example40, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example41, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example42, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(Example43, MenuLevelButton);
SKIDLINE_FAMILY_MEMBER(ExampleMRFR1, MenuLevelButton);

// The menu button whose scene is authored.
class ExampleTT : public platform::Component {
 public:
  std::string NewLevel = "60";
  void Loadlevel();
};

// Shows the loading screen's progress on the slider of its own object (expected range 0..100).
class ProgressBar : public platform::Component {
 public:
  void onStart() override;
  void onFrame() override;

 private:
  platform::Ref<platform::Slider> slider;
};

// In the loading scene: once a load waits for activation, shows its label and lets any key or
// button activate the level.
class PressAnyKeyToContinue : public platform::Component {
 public:
  void onStart() override;
  void onFrame() override;
  bool ready() const { return sceneIsReady; }

 private:
  platform::Ref<platform::Text> text;
  bool sceneIsReady = false;
};

// Shared by the two buttons that load scene "4": a slider on their own object shows the progress,
// and callbacks on the additive hooks show and hide it.
class SceneFourLoader : public platform::Component {
 public:
  void onStart() override;
  void onFrame() override;

 protected:
  void subscribeSliderVisibility();
  platform::Ref<platform::Slider> slider;
};

// Loads scene "4" through the loading screen (its show/hide callbacks never run for that load).
class ExampleAddictive final : public SceneFourLoader {
 public:
  void LoadAsync();
};

// Adds scene "4" to the open scenes; its slider is visible only while that load runs.
class ExampleAddictive2 final : public SceneFourLoader {
 public:
  void LoadAsync2();
};

// Escape or the "Cancel" button: back to a menu through the loading screen.
class CSDPDPDP : public platform::Component {
 public:
  std::string NewLevel = "levelMenuB";
  void onFrame() override;
};

// The device's Menu key: to a menu through the loading screen.
class MenuAMABu : public platform::Component {
 public:
  std::string NewLevel = "Button1";
  void onFrame() override;
};

class Exit : public platform::Component {
 public:
  void ClickExit();
};
