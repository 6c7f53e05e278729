/*
 * Switches the game between paused and running. A key press or a button reaches TogglePause, which
 * flips the status through changeStatus, and that one function updates everything that depends on
 * it. SumPause and SumPause2 run the same code on separate statuses and listener lists, but the
 * time scale is global, so the last change by either one sets it. The two example components
 * subscribe to SumPause while enabled and hear nothing from SumPause2.
 */
#include "flow/pause.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/widgets.h"

using platform::Input;
using platform::KeyCode;

// ---------------------------------------------------------------- managers

void PauseManager::changeStatus(const Row& row, bool paused) {
  *row.status = paused;
  platform::Log::info(std::string("Pause status set to ") + (paused ? "True" : "False"));
  platform::Time::setTimeScale(paused ? 0.0f : 1.0f);
  // Comes last so that listeners find the status and the time scale already changed.
  row.listeners->invoke(paused);
}

void PauseManager::onCreate() { image = getComponent<platform::Image>(); }

// The status is static and survives a scene change, so a level left while paused would otherwise
// start still marked as paused.
void PauseManager::onStart() {
  // Every scene that holds a manager begins unpaused.
  if (row_->instanceEmpty()) changeStatus(*row_, false);
}

void PauseManager::onFrame() {
  if (!detectEscapeKey) return;
  // The tests are joined in one condition, so two of these pressed in the same frame toggle once
  // instead of cancelling out.
  if (Input::getKeyDown(KeyCode::P) || Input::getKeyDown("joystick button 8") || Input::getKeyDown("joystick button 11"))
    TogglePause();
}

void PauseManager::TogglePause() { changeStatus(*row_, !*row_->status); }

template <class T>
void PauseManager::describe(platform::TypeBuilder<T>& r) {
  r.field("detectEscapeKey", &T::detectEscapeKey);
  r.field("useEvent", &T::useEvent);
  r.field("pausedSprite", &T::pausedSprite);
  r.field("playingSprite", &T::playingSprite);
  r.method("TogglePause", &T::TogglePause);
}

SKIDLINE_REGISTER_AS(SumPause, PauseManager, "SumPause") { PauseManager::describe(r); }
SKIDLINE_REGISTER_AS(SumPause2, PauseManager, "SumPause2") { PauseManager::describe(r); }

// ---------------------------------------------------------------- listeners

namespace {
// Searches depth first and leaves out root itself. The first match wins: if child A contains an X
// and a later sibling is also named X, the one inside A is returned. Gives null when nothing
// matches.
platform::Object* findBelow(platform::Transform& root, const std::string& name) {
  for (platform::Transform* child : root.children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
    if (platform::Object* o = findBelow(*child, name)) return o;
  }
  return nullptr;
}
}  // namespace

void PauseMenuExample::onCreate() {
  panel = findBelow(transform(), "PauseMenuPanel");
  if (!panel) {
    platform::Log::error("PauseMenuPanel object not found.");
    return;
  }
  panel->setActive(false);
}

void PauseMenuExample::onEnable() {
  SumPause::addPauseListener(*this, [this](bool p) { OnPause(p); });
}
void PauseMenuExample::onDisable() { SumPause::removePauseListener(*this); }

void PauseMenuExample::OnPause(bool paused) {
  if (panel) panel->setActive(paused);
}

// Sets the status instead of toggling it, so a second call leaves the game running.
void PauseMenuExample::ResumeGame() { SumPause::Status(false); }

SKIDLINE_REGISTER(PauseMenuExample, "PauseMenuExample") {
  r.method("ResumeGame", &PauseMenuExample::ResumeGame);
  r.method("OnPause", &PauseMenuExample::OnPause);
}

void PauseObjectExample::onCreate() { image = getComponent<platform::SpriteRenderer>(); }
void PauseObjectExample::onEnable() {
  SumPause::addPauseListener(*this, [this](bool p) { OnPause(p); });
}
void PauseObjectExample::onDisable() { SumPause::removePauseListener(*this); }

void PauseObjectExample::OnPause(bool paused) {
  if (image) image->color = paused ? platform::Color{0, 0, 1, 1} : platform::Color{1, 1, 1, 1};
}

SKIDLINE_REGISTER(PauseObjectExample, "PauseObjectExample") {}
