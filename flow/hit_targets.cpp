/*
 * Turns trigger contacts into label updates, bar changes, switched objects and scene loads. Most
 * components here are families: a shared class holds the behaviour, and the rows below it supply
 * each member's tag, scene, damage or flags, read through row_. A contact handler first updates
 * its own state, a slider or a count, and then tests that new state, so the contact that crosses a
 * limit is also the one that triggers the outcome. The helpers at the top skip unset references,
 * so a component with a missing label or object still runs the rest of its steps.
 */
#include "flow/hit_targets.h"

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector_ops.h"
#include "platform/physics/colliders.h"
#include "platform/ui/widgets.h"

namespace {
const std::string& tagOf(const platform::Collider& other) { return other.gameObject().tag(); }

void loadScene(const std::string& name) { platform::Engine::current().scenes().loadScene(name); }

// Takes the text by value so that a temporary label can be moved on into the widget.
void setText(platform::Text* label, std::string text) {
  if (label) label->setText(std::move(text));
}

void switchOff(const platform::Ref<platform::Object>& o) {
  if (o) o->setActive(false);
}

void switchOn(const platform::Ref<platform::Object>& o) {
  if (o) o->setActive(true);
}

// A bar's value after `damage`; the slider keeps it within its range.
void drain(platform::Slider* bar, float damage) {
  if (bar) bar->setValue(bar->value() - damage);
}

// A missing bar counts as not empty, so a component without a slider never reaches its empty-bar
// outcome.
bool isEmpty(const platform::Slider* bar) { return bar && bar->value() <= 0; }

constexpr int kHitsToWin = 35;
}  // namespace

// ---------------------------------------------------------------- finish triggers

void FinishTrigger::onStart() {
  // Only rows with panels touch the three objects; for the others the fields are not even
  // registered in describe.
  if (!row_->panels) return;
  switchOn(Sound);
  switchOff(textO);
  switchOn(TOO);
}

// Runs on every frame while activateTrigger is set, so a TOO or textO that something else switches
// on goes off again on the next frame. Unlike onStart, which leaves TOO on, this switches it off.
void FinishTrigger::onFrame() {
  if (!row_->panels || !activateTrigger) return;
  switchOff(TOO);
  switchOff(textO);
  switchOn(Sound);
}

// Does not depend on panels or activateTrigger: a matching tag is enough to load the scene.
void FinishTrigger::onTriggerEnter(platform::Collider& other) {
  if (tagOf(other) == row_->tag) loadScene(row_->scene);
}

template <class T>
void FinishTrigger::describe(platform::TypeBuilder<T>& r, const Row& row) {
  if (!row.panels) return;
  r.field("activateTrigger", &T::activateTrigger);
  r.field("TOO", &T::TOO);
  r.field("textO", &T::textO);
  r.field("Sound", &T::Sound);
}

// Arguments follow FinishTrigger::Row: tag, scene, then panels, which defaults to false. BTT1, for
// example, reacts to "Player", loads the scene named "17" and has panels.
SKIDLINE_FAMILY_ROW(LL, FinishTrigger, "End", "Game Over")
SKIDLINE_FAMILY_ROW(LLB, FinishTrigger, "End", "Game Over B")
SKIDLINE_FAMILY_ROW(LLBTT, FinishTrigger, "End", "Game Over BTT")
SKIDLINE_FAMILY_ROW(LLBTT23Path, FinishTrigger, "Hit", "Game Over BTT")
SKIDLINE_FAMILY_ROW(LLBTT23PathTVV, FinishTrigger, "Hit", "Game Over B")
SKIDLINE_FAMILY_ROW(LLBWin1, FinishTrigger, "Player", "Win")
SKIDLINE_FAMILY_ROW(LLBWin2, FinishTrigger, "Player", "WinTT")
SKIDLINE_FAMILY_ROW(LLBWin2GE22, FinishTrigger, "Hit", "Win")
SKIDLINE_FAMILY_ROW(LLBWin2T22, FinishTrigger, "End", "WinTT")
SKIDLINE_FAMILY_ROW(LLBWin2T22TV, FinishTrigger, "End", "Win")
SKIDLINE_FAMILY_ROW(BTT1, FinishTrigger, "Player", "17", true)
SKIDLINE_FAMILY_ROW(BTT2, FinishTrigger, "Hit", "17", true)

// ---------------------------------------------------------------- counters

std::string countLabel(int count) { return "Count; " + std::to_string(count); }

// Shared by HitCounter and the counting DrainedBar members. A count of 34 only changes the label,
// while 35 also shows "Done!" and asks for the scene. The test is >=, so a call with a higher
// count asks for it again.
void showHitCount(int count, platform::Text* countText, platform::Text* winText) {
  setText(countText, countLabel(count));
  if (count >= kHitsToWin) {
    setText(winText, "Done!");
    loadScene("WinTT");
  }
}

void HitCounter::onStart() {
  count = 0;
  showHitCount(count, countText.get(), winText.get());
  // Clears whatever text the win label was authored with, so it stays blank until the threshold is
  // met.
  setText(winText.get(), "");
}

void HitCounter::onTriggerEnter(platform::Collider& other) {
  if (tagOf(other) != "End") return;
  ++count;
  showHitCount(count, countText.get(), winText.get());
}

template <class T>
void HitCounter::describe(platform::TypeBuilder<T>& r, const Row& row) {
  // The reading code must not rely on these two being filled in for rows without extraFields.
  if (row.extraFields) {
    r.field("opponent", &T::opponent);
    r.field("DD", &T::DD);
  }
  r.field("countText", &T::countText);
  r.field("winText", &T::winText);
}

SKIDLINE_FAMILY_ROW(detectHit3, HitCounter, true)
SKIDLINE_FAMILY_ROW(HitBK1, HitCounter, false)

// ---------------------------------------------------------------- damage bars

void DamageBar::onStart() {
  // Rows that load a level leave anim null, because only the Dies branch below uses it.
  if (row_->outcome == Outcome::Dies) anim = getComponent<platform::Animator>();
}

void DamageBar::onTriggerEnter(platform::Collider& other) {
  if (tagOf(other) != opponent) return;
  drain(healthbar.get(), row_->damage);
  // Tested after the drain, on the value the slider kept. With 7 damage on a slider running from 0
  // to 100, 14 contacts leave 2 and the 15th empties it. Further contacts with an empty bar repeat
  // the outcome.
  if (!isEmpty(healthbar.get())) return;
  if (row_->outcome == Outcome::Dies) {
    if (anim) anim->setBool("isDead", true);
  } else {
    loadScene(NewLevel);
  }
}

template <class T>
void DamageBar::describe(platform::TypeBuilder<T>& r, const Row& row) {
  r.field("healthbar", &T::healthbar);
  // The constructor has already filled NewLevel from the row, so the row's scene is the starting
  // value of this field.
  if (row.outcome == Outcome::LoadsNewLevel) r.field("NewLevel", &T::NewLevel);
  r.field("opponent", &T::opponent);
}

using Outcome = DamageBar::Outcome;
SKIDLINE_FAMILY_ROW(detectHit, DamageBar, 100, Outcome::Dies)
SKIDLINE_FAMILY_ROW(detectHit2, DamageBar, 7, Outcome::LoadsNewLevel, "Game Over BTT")
SKIDLINE_FAMILY_ROW(detectHit2TV, DamageBar, 7, Outcome::LoadsNewLevel, "Game Over B")

// ---------------------------------------------------------------- drained bars

bool DrainedBar::empty() const { return isEmpty(healthbar.get()); }

void DrainedBar::switchOffAll() {
  // Iterates over pointers, so the references themselves are used rather than copies.
  for (auto* o : {&DD1, &DD2, &DD3, &DD4, &DD5}) switchOff(*o);
}

void DrainedBar::onStart() {
  // Members that do not count have no registered labels and nothing to set up.
  if (!row_->counts) return;
  setText(countText.get(), countLabel(count));
  showHitCount(count, countText.get(), winText.get());
  setText(winText.get(), "");
}

// The tag decides only whether the bar drains; the steps after that run for a contact with any
// tag. From 100, "Hit" contacts leave 75, 50, 25 and 0, so the fourth one empties the bar and
// raises the count to 1. Each later contact, "Hit" or not, adds one more.
void DrainedBar::onTriggerEnter(platform::Collider& other) {
  if (tagOf(other) == "Hit") drain(healthbar.get(), 25);
  if (!row_->counts) {
    if (empty()) switchOffAll();
    return;
  }
  if (empty()) ++count;
  showHitCount(count, countText.get(), winText.get());
  if (empty()) showHitCount(count, countText.get(), winText.get());
  if (empty()) switchOffAll();
}

template <class T>
void DrainedBar::describe(platform::TypeBuilder<T>& r, const Row& row) {
  r.field("healthbar", &T::healthbar);
  r.field("opponent", &T::opponent);
  r.field("DD1", &T::DD1);
  r.field("DD2", &T::DD2);
  r.field("DD3", &T::DD3);
  r.field("DD4", &T::DD4);
  r.field("DD5", &T::DD5);
  if (row.counts) {
    r.field("countText", &T::countText);
    r.field("winText", &T::winText);
  }
}

SKIDLINE_FAMILY_ROW(detectHit3P, DrainedBar, false)
SKIDLINE_FAMILY_ROW(detectHit3P2, DrainedBar, true)
SKIDLINE_FAMILY_ROW(detectHit3P3, DrainedBar, true)

// ---------------------------------------------------------------- one-contact game over

void detectHit3TVV::showCount() {
  // The label is written before the threshold test, so it already shows the final count when "Win"
  // is requested.
  setText(countText.get(), countLabel(count));
  if (count >= 8) loadScene("Win");
}

void detectHit3TVV::onStart() { showCount(); }

void detectHit3TVV::onTriggerEnter(platform::Collider& other) {
  if (tagOf(other) != opponent) return;
  // The bar must be drained before the test on the next line, so that DD goes off on the same
  // contact that empties it.
  drain(healthbar.get(), 25);
  if (isEmpty(healthbar.get())) switchOff(DD);
  ++count;
  showCount();
  loadScene(NewLevel);
}

SKIDLINE_REGISTER(detectHit3TVV, "detectHit3TVV") {
  r.field("healthbar", &detectHit3TVV::healthbar);
  r.field("NewLevel", &detectHit3TVV::NewLevel);
  r.field("countText", &detectHit3TVV::countText);
  r.field("opponent", &detectHit3TVV::opponent);
  r.field("DD", &detectHit3TVV::DD);
}

// ---------------------------------------------------------------- turning target

void Btarget::onFrame() {
  if (!target) return;
  platform::Vec3 direction = target->position() - transform().position();
  // The step is an angle: at speed 1 and a frame of 0.02 seconds it turns by at most 0.02 radians,
  // so the turning rate does not depend on the frame rate.
  platform::Vec3 turned = platform::rotateTowards(transform().forward(), direction, speed * platform::Time::deltaTime(), 0.0f);
  // A zero vector gives no direction to look along, so the current rotation is kept.
  if (turned == platform::Vec3{}) return;
  transform().setRotation(platform::Quat::lookRotation(turned));
}

SKIDLINE_REGISTER(Btarget, "Btarget") {
  r.field("target", &Btarget::target);
  r.field("speed", &Btarget::speed);
}
