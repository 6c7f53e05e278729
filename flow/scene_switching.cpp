/*
 * Turns key presses, UI bindings and a timer into scene loads, and switches panels and sets of
 * objects on the way. Every delayed change runs through one routine, which waits and only then
 * asks its callback for the scene name; immediate changes call the scene manager directly. The
 * key-driven components keep their differences in a row of data, so members of a family share one
 * onFrame() and differ only in keys and action.
 */
#include "flow/scene_switching.h"

#include "platform/app/services.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/ui/event_system.h"

using platform::Input;
using platform::KeyCode;

// Both parameters are taken by value so that the suspended routine holds its own copies; a
// reference could dangle once the caller returns. The name is asked for after the wait, not before
// it.
platform::Routine delayedSceneChange(float delay, std::function<std::string()> sceneName) {
  co_await platform::waitSeconds(delay);
  platform::Engine::current().scenes().loadScene(sceneName());
}

// ---------------------------------------------------------------- UI bindings

void ChangeScene::ChangeToScene(const std::string& sceneToChangeTo) {
  // The lambda copies the name, because the argument's reference need not outlive this call while
  // the routine waits.
  startRoutine(delayedSceneChange(kClickDelay, [sceneToChangeTo] { return sceneToChangeTo; }));
}

void ChangeScene1::ChangeToScene(const std::string& sceneToChangeTo) {
  startRoutine(delayedSceneChange(kClickDelay, [sceneToChangeTo] { return sceneToChangeTo; }));
}

void ChangeSTT::ChangeToScene(const std::string& sceneToChangeTo) { engine().scenes().loadScene(sceneToChangeTo); }

SKIDLINE_REGISTER(ChangeScene, "ChangeScene") { r.method("ChangeToScene", &ChangeScene::ChangeToScene); }
SKIDLINE_REGISTER(ChangeScene1, "ChangeScene1") { r.method("ChangeToScene", &ChangeScene1::ChangeToScene); }
SKIDLINE_REGISTER(ChangeSTT, "ChangeSTT") { r.method("ChangeToScene", &ChangeSTT::ChangeToScene); }

// ---------------------------------------------------------------- menu keys

bool MenuKey::pressed() const {
  // The first match in the three lists ends the search, so two of a member's inputs pressed in the
  // same frame still act once.
  for (KeyCode k : row_->keys)
    if (Input::getKeyDown(k)) return true;
  for (const std::string& n : row_->keyNames)
    if (Input::getKeyDown(n)) return true;
  for (const std::string& b : row_->buttons)
    if (Input::getButtonDown(b)) return true;
  return false;
}

void MenuKey::onFrame() {
  if (!pressed()) return;
  switch (row_->action) {
    case Action::ClickThenChange:
      if (new1) new1->playOneShot(new2);
      // Reads NewLevel through `this` when the wait ends, so a change made meanwhile counts. This
      // relies on the routine not outliving its component.
      startRoutine(delayedSceneChange(kClickDelay, [this] { return NewLevel; }));
      break;
    case Action::ChangeAtOnce: engine().scenes().loadScene(NewLevel); break;
    case Action::Quit: platform::App::quit(); break;
  }
}

template <class T>
void MenuKey::describe(platform::TypeBuilder<T>& r, const Row& row) {
  // A member exposes only the fields its action reads: none for Quit, NewLevel for ChangeAtOnce,
  // and the sound fields as well for ClickThenChange.
  if (row.action == Action::Quit) return;
  r.field("NewLevel", &T::NewLevel);
  if (row.action == Action::ClickThenChange) {
    r.field("new1", &T::new1);
    r.field("new2", &T::new2);
  }
}

using Action = MenuKey::Action;
// clang-format off
SKIDLINE_FAMILY_ROW(ButtonP, MenuKey, {KeyCode::UpArrow, KeyCode::W},
                    {"joystick button 5", "joystick button 7", "joystick button 0"}, {}, Action::ClickThenChange)
SKIDLINE_FAMILY_ROW(CSBTBTBT, MenuKey, {KeyCode::Escape}, {}, {"Cancel"}, Action::ClickThenChange)
SKIDLINE_FAMILY_ROW(MenuAMA, MenuKey, {KeyCode::Menu}, {}, {}, Action::ClickThenChange)
SKIDLINE_FAMILY_ROW(CSBTTVTVTV, MenuKey, {KeyCode::Escape}, {}, {"Cancel"}, Action::ChangeAtOnce)
SKIDLINE_FAMILY_ROW(APQ, MenuKey, {KeyCode::Escape}, {"joystick button 1"}, {"Cancel"}, Action::Quit)
// clang-format on

// ---------------------------------------------------------------- timed return

void CSOTOK::onStart() {
  // `delay` is fixed here, while NewLevel is read when the time is up.
  startRoutine(delayedSceneChange(delay, [this] { return NewLevel; }));
}

SKIDLINE_REGISTER(CSOTOK, "CSOTOK") {
  r.field("delay", &CSOTOK::delay);
  r.field("NewLevel", &CSOTOK::NewLevel);
}

// ---------------------------------------------------------------- menu panels

void BHL::Switch() {
  // OffCanvas is the panel that goes on and OnCanvas the one that goes off. The selection moves
  // last, once the panels have changed over.
  if (OffCanvas) OffCanvas->setActive(true);
  if (OnCanvas) OnCanvas->setActive(false);
  platform::Object* events = engine().find("EventSystem");
  auto* system = events ? events->getComponent<platform::EventSystem>() : nullptr;
  if (system) system->setSelectedGameObject(FirstObject.get());
}

SKIDLINE_REGISTER(BHL, "BHL") {
  r.field("OffCanvas", &BHL::OffCanvas);
  r.field("OnCanvas", &BHL::OnCanvas);
  r.field("FirstObject", &BHL::FirstObject);
  r.method("Switch", &BHL::Switch);
}

// ---------------------------------------------------------------- key toggles

void KeyToggle::apply(bool showText) {
  if (textO) textO->setActive(showText);
  if (Sound) Sound->setActive(!showText);
  if (S2) S2->setActive(showText);
}

void KeyToggle::onStart() {
  if (row_->resetAtStart) apply(false);
}

void KeyToggle::onFrame() {
  // The gamepad button is the same for all rows, whatever their key.
  if (Input::getKeyUp(row_->key) || Input::getKeyDown("joystick button 10")) apply(row_->showText);
}

template <class T>
void KeyToggle::describe(platform::TypeBuilder<T>& r, const Row&) {
  r.field("textO", &T::textO);
  r.field("Sound", &T::Sound);
  r.field("S2", &T::S2);
}

// Values are resetAtStart, key, showText. EBFPS starts with textO off and shows it when F is
// released; EBFPS2 leaves the start state alone and hides it on the same key.
SKIDLINE_FAMILY_ROW(EBFPS, KeyToggle, true, KeyCode::F, true)
SKIDLINE_FAMILY_ROW(EBFPSTVTV, KeyToggle, true, KeyCode::P, true)
SKIDLINE_FAMILY_ROW(EBFPS2, KeyToggle, false, KeyCode::F, false)
SKIDLINE_FAMILY_ROW(EBFPS2TVTV, KeyToggle, false, KeyCode::P, false)

// ---------------------------------------------------------------- button sounds

void BSOKAY::HoverAudio() {
  if (new1) new1->playOneShot(hover1);
}

void BSOKAY::ClickAudio() {
  if (new1) new1->playOneShot(click1);
}

SKIDLINE_REGISTER(BSOKAY, "BSOKAY") {
  r.field("new1", &BSOKAY::new1);
  r.field("hover1", &BSOKAY::hover1);
  r.field("click1", &BSOKAY::click1);
  r.method("HoverAudio", &BSOKAY::HoverAudio);
  r.method("ClickAudio", &BSOKAY::ClickAudio);
}
