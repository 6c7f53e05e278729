/*
 * Connects menu buttons and keys to the shared LoadingScreen instance, and shows that instance's
 * state in the UI. Buttons and keys pass a scene name to loadThroughLoadingScreen, while one
 * button adds its scene to the open ones instead. The display components hold no load state of
 * their own beyond a ready flag: they read the progress on every frame and react to callbacks they
 * add to the instance's hooks. Such callbacks have to be added before the load they are meant to
 * observe.
 */
#include "flow/level_loading.h"

#include "platform/app/loading_screen.h"
#include "platform/app/services.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/ui/widgets.h"

using platform::Input;
using platform::KeyCode;
using platform::LoadingScreen;

// Keeps the loading scene and the activation choice in one place, so callers supply only the
// target scene.
void loadThroughLoadingScreen(const std::string& sceneName) { LoadingScreen::instance().Load(sceneName, false, kLoadingScene); }

// ---------------------------------------------------------------- menu buttons

void MenuLevelButton::Loadlevel() { loadThroughLoadingScreen(row_->scene); }

// The row is unnamed because no member registers anything that depends on it. Scenes come from the
// table below, not from an authored field; the class Example5, for instance, loads scene "3".
template <class T>
void MenuLevelButton::describe(platform::TypeBuilder<T>& r, const Row&) {
  r.method("Loadlevel", &T::Loadlevel);
}

// The class numbers and the scene names differ: this table is the mapping.
SKIDLINE_FAMILY_ROW(Example, MenuLevelButton, "1")
SKIDLINE_FAMILY_ROW(Example2, MenuLevelButton, "2")
SKIDLINE_FAMILY_ROW(Example5, MenuLevelButton, "3")
SKIDLINE_FAMILY_ROW(Example7, MenuLevelButton, "4")
SKIDLINE_FAMILY_ROW(Example8, MenuLevelButton, "5")
SKIDLINE_FAMILY_ROW(Example9, MenuLevelButton, "6")
SKIDLINE_FAMILY_ROW(Example11, MenuLevelButton, "7")
SKIDLINE_FAMILY_ROW(Example12, MenuLevelButton, "8")
SKIDLINE_FAMILY_ROW(Example13, MenuLevelButton, "9")
SKIDLINE_FAMILY_ROW(Example14, MenuLevelButton, "10")
SKIDLINE_FAMILY_ROW(Example15, MenuLevelButton, "11")
SKIDLINE_FAMILY_ROW(Example16, MenuLevelButton, "12")
SKIDLINE_FAMILY_ROW(Example17, MenuLevelButton, "13")
SKIDLINE_FAMILY_ROW(Example18, MenuLevelButton, "14")
SKIDLINE_FAMILY_ROW(Example19, MenuLevelButton, "15")
SKIDLINE_FAMILY_ROW(Example20, MenuLevelButton, "16")
SKIDLINE_FAMILY_ROW(ExampleM, MenuLevelButton, "Button1")
SKIDLINE_FAMILY_ROW(ExampleMCFR1, MenuLevelButton, "MCFR1")
SKIDLINE_FAMILY_ROW(ExampleMTUFR1, MenuLevelButton, "MTUFR1")
SKIDLINE_FAMILY_ROW(Example14Bike, MenuLevelButton, "14Bike")
SKIDLINE_FAMILY_ROW(Example15Bike, MenuLevelButton, "15Bike")
SKIDLINE_FAMILY_ROW(Example17Bike, MenuLevelButton, "17Bike")
SKIDLINE_FAMILY_ROW(Example20Bike, MenuLevelButton, "20Bike")
SKIDLINE_FAMILY_ROW(Example21Bike, MenuLevelButton, "21Bike")
SKIDLINE_FAMILY_ROW(Example22Bike, MenuLevelButton, "22Bike")
SKIDLINE_FAMILY_ROW(Example22BikeTT, MenuLevelButton, "22BikeTT")
SKIDLINE_FAMILY_ROW(Example23Bike, MenuLevelButton, "23Bike")
SKIDLINE_FAMILY_ROW(Example23BikeTT, MenuLevelButton, "23BikeTT")
SKIDLINE_FAMILY_ROW(Example24Bike, MenuLevelButton, "24Bike")
SKIDLINE_FAMILY_ROW(Example24BikeTT, MenuLevelButton, "24BikeTT")
SKIDLINE_FAMILY_ROW(Example16FR, MenuLevelButton, "16FR")
SKIDLINE_FAMILY_ROW(Example16FR2, MenuLevelButton, "16FR2")
SKIDLINE_FAMILY_ROW(Example40, MenuLevelButton, "LF14")
SKIDLINE_FAMILY_ROW(Example41, MenuLevelButton, "LF15")
SKIDLINE_FAMILY_ROW(Example42, MenuLevelButton, "LF16FREE")
SKIDLINE_FAMILY_ROW(Example43, MenuLevelButton, "LF17FREE")
SKIDLINE_FAMILY_ROW(ExampleMRFR1, MenuLevelButton, "MRFR1")

void ExampleTT::Loadlevel() { loadThroughLoadingScreen(NewLevel); }

// Here the scene is a registered field, so one class can serve several buttons with different
// targets; "60" is only its starting value.
SKIDLINE_REGISTER(ExampleTT, "ExampleTT") {
  r.field("NewLevel", &ExampleTT::NewLevel);
  r.method("Loadlevel", &ExampleTT::Loadlevel);
}

// ---------------------------------------------------------------- the loading scene's displays

void ProgressBar::onStart() { slider = getComponent<platform::Slider>(); }

// Polls the instance on every frame instead of subscribing, so the bar follows whichever load the
// loading screen is reporting.
void ProgressBar::onFrame() {
  if (slider) slider->setValue(static_cast<float>(LoadingScreen::instance().Progress()));
}

// Nothing to register: the slider is looked up on the component's own object in onStart.
SKIDLINE_REGISTER(ProgressBar, "ProgressBar") {}

void PressAnyKeyToContinue::onStart() {
  text = getComponent<platform::Text>();
  // The label starts hidden and is shown only by the callback below, so the player is not prompted
  // before the scene can be activated.
  if (text) text->setEnabled(false);
  // The callback captures this, so it is added with the component as its owner. It sets the flag
  // even when there is no label, so a key press still activates the scene.
  LoadingScreen::instance().WaitingForActivation.add(*this, [this] {
    if (text) text->setEnabled(true);
    sceneIsReady = true;
  });
}

void PressAnyKeyToContinue::onFrame() {
  // Key presses before the callback has run are ignored, because there is nothing to activate yet.
  if (sceneIsReady && Input::anyKeyDown()) LoadingScreen::instance().Activate();
}

SKIDLINE_REGISTER(PressAnyKeyToContinue, "PressAnyKeyToContinue") {}

// ---------------------------------------------------------------- additive loads

void SceneFourLoader::onStart() {
  // Both loaders keep the slider hidden until a load shows it.
  slider = getComponent<platform::Slider>();
  // The slider is on this component's own object, so hiding it switches off that whole object,
  // including this loader. The AdditiveLoadStarted callback is what switches it on again.
  if (slider) slider->gameObject().setActive(false);
}

void SceneFourLoader::onFrame() {
  if (slider) slider->setValue(static_cast<float>(LoadingScreen::instance().Progress()));
}

// Called on each click, not in onStart. The callbacks only set the object on or off, so running
// one twice leaves the same result as running it once.
void SceneFourLoader::subscribeSliderVisibility() {
  // The callbacks belong to this component, so they end with it even if the hooks keep them.
  auto& screen = LoadingScreen::instance();
  // The slider is tested when the callback runs, not when it is added, so a slider that is gone by
  // then is skipped.
  screen.AdditiveLoadStarted.add(*this, [this] {
    if (slider) slider->gameObject().setActive(true);
  });
  screen.AdditiveLoadFinished.add(*this, [this] {
    if (slider) slider->gameObject().setActive(false);
  });
}

void ExampleAddictive::LoadAsync() {
  subscribeSliderVisibility();
  loadThroughLoadingScreen("4");
}

void ExampleAddictive2::LoadAsync2() {
  // Must come before LoadAdditive, so that the callback is in place if the start of the load is
  // signalled during that call.
  subscribeSliderVisibility();
  LoadingScreen::instance().LoadAdditive("4");
}

SKIDLINE_REGISTER(ExampleAddictive, "ExampleAddictive") { r.method("LoadAsync", &ExampleAddictive::LoadAsync); }
// Each button registers its own method name, and a click binding has to use that exact name:
// LoadAsync2 here, LoadAsync above.
SKIDLINE_REGISTER(ExampleAddictive2, "ExampleAddictive2") { r.method("LoadAsync2", &ExampleAddictive2::LoadAsync2); }

// ---------------------------------------------------------------- menu keys and quitting

void CSDPDPDP::onFrame() {
  // Both inputs share one condition, so a press that reports as Escape and as "Cancel" in the same
  // frame starts a single load.
  if (Input::getKeyDown(KeyCode::Escape) || Input::getButtonDown("Cancel")) loadThroughLoadingScreen(NewLevel);
}

SKIDLINE_REGISTER(CSDPDPDP, "CSDPDPDP") { r.field("NewLevel", &CSDPDPDP::NewLevel); }

void MenuAMABu::onFrame() {
  if (Input::getKeyDown(KeyCode::Menu)) loadThroughLoadingScreen(NewLevel);
}

// The target is a registered field, so the key can lead to a different menu in each scene;
// "Button1" is the starting value.
SKIDLINE_REGISTER(MenuAMABu, "MenuAMABu") { r.field("NewLevel", &MenuAMABu::NewLevel); }

// Quits straight away, with no confirmation step and nothing saved here first.
void Exit::ClickExit() { platform::App::quit(); }

SKIDLINE_REGISTER(Exit, "Exit") { r.method("ClickExit", &Exit::ClickExit); }
