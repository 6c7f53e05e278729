/*
 * Decides how an attempt restarts, ends or continues. respawn acts on the tag of what the body
 * enters: go back, remember a new restart pose, or load the next level after a delay. HealthDrain
 * members each work on their own static health value, while pickups add to PlayerManager's value
 * only. Those statics outlive a scene load, so code that reloads a level must also restore them.
 * RE stands apart and moves its own object when the reset button is pressed.
 */
#include "flow/respawn.h"

#include <limits>

#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/input/virtual_input.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigid_body.h"
#include "platform/ui/widgets.h"

namespace {
// Clears both motions so that a body just moved does not carry on with its old speed; a null body
// is accepted.
void stopBody(platform::RigidBody* body) {
  if (!body) return;
  body->setVelocity({});
  body->setAngularVelocity({});
}

void playFromStart(platform::Animator* animator, const std::string& state) {
  if (animator) animator->play(state, -1, 0);
}

constexpr int kFullHealth = 100;
constexpr int kDrainPerSecond = 2;
constexpr float kGoalDelay = 2;
}  // namespace

// ---------------------------------------------------------------- respawn

int respawn::levelMenuMo = 0;

void respawn::onStart() {
  startPos = transform().position();
  startRot = transform().rotation();
}

void respawn::onTriggerEnter(platform::Collider& other) {
  platform::Object& entered = other.gameObject();
  const std::string& tag = entered.tag();
  if (tag == "death") {
    transform().setPositionAndRotation(startPos, startRot);
    playFromStart(getComponent<platform::Animator>(), "LOSE00");
    stopBody(getComponent<platform::RigidBody>());
  } else if (tag == "checkpoint") {
    // Takes the checkpoint's own pose, not the body's, so its rotation sets the heading after the
    // next death. The values are copied before the checkpoint is destroyed.
    startPos = entered.transform().position();
    startRot = entered.transform().rotation();
    engine().destroy(entered);
  } else if (tag == "goal") {
    engine().destroy(entered);
    playFromStart(getComponent<platform::Animator>(), "WIN00");
    invoke(&respawn::nextLevel, kGoalDelay);
  }
}

// The first goal gives 0 + 1 = 1, the next 1 + 1 = 2, which wraps to 0. The level just finished
// plays no part in the choice.
void respawn::nextLevel() {
  // Goals alternate between build indices 1 and 0.
  levelMenuMo = levelMenuMo + 1 >= 2 ? 0 : levelMenuMo + 1;
  engine().scenes().loadScene(levelMenuMo);
}

SKIDLINE_REGISTER(respawn, "respawn") {}

// ---------------------------------------------------------------- health drains

int PlayerManager::health = kFullHealth;
int PlayerManager_C3::health = kFullHealth;
int PlayerManager666Mo::health = kFullHealth;

void HealthDrain::onStart() { invokeRepeating(&HealthDrain::ReduceHealth, 1, 1); }

void HealthDrain::ReduceHealth() {
  int& health = *row_->health;
  if (row_->holdsFull) {
    health = kFullHealth;
    if (healthBar) healthBar->setValue(static_cast<float>(kFullHealth));
    return;
  }
  // From 100, the 50th call reaches 0 and reloads the level, if no pickup adds health meanwhile.
  health -= kDrainPerSecond;
  if (healthBar) healthBar->setValue(static_cast<float>(health));
  if (health <= 0) {
    engine().scenes().loadScene(engine().scenes().activeScene().buildIndex);
    // Without this the static value would stay at 0 or below after the reload, and the next drain
    // would reload the level again.
    health = kFullHealth;
  }
}

template <class T>
void HealthDrain::describe(platform::TypeBuilder<T>& r, const Row&) {
  r.field("player", &T::player);
  r.field("healthBar", &T::healthBar);
}

SKIDLINE_FAMILY_ROW(PlayerManager, HealthDrain, &PlayerManager::health, false)
SKIDLINE_FAMILY_ROW(PlayerManager_C3, HealthDrain, &PlayerManager_C3::health, false)
SKIDLINE_FAMILY_ROW(PlayerManager666Mo, HealthDrain, &PlayerManager666Mo::health, true)

// ---------------------------------------------------------------- pickups

void HealthPickup::onTriggerEnter(platform::Collider&) {
  // Two colliders entering in one step must not count it twice: it is gone at the end of the frame.
  if (taken_) return;
  taken_ = true;
  // Health has no upper limit; keep it from overflowing in very long runs.
  long long sum = static_cast<long long>(PlayerManager::health) + row_->amount;
  PlayerManager::health = sum > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(sum);
  engine().destroy(gameObject());
}

SKIDLINE_FAMILY_ROW(pickup, HealthPickup, 20)
SKIDLINE_FAMILY_ROW(pickup_Health, HealthPickup, 90)
SKIDLINE_FAMILY_ROW(pickup_Health_INF, HealthPickup, 100)
SKIDLINE_FAMILY_ROW(pickup_Health_Text, HealthPickup, 0)

// ---------------------------------------------------------------- reset to a safe point

void RE::onFrame() {
  if (platform::VirtualInput::getButtonDown("reset")) ResetCar();
}

// Compares squared distances, which sort like real ones: points 3 and 5 away compare as 9 and 25.
// Unset points are skipped, and of two equally near points the earlier in the list wins. With no
// usable point the car stays where it is.
void RE::ResetCar() {
  platform::Transform* nearest = nullptr;
  float best = std::numeric_limits<float>::infinity();
  platform::Vec3 here = transform().position();
  for (auto& p : safePoints) {
    if (!p) continue;
    float d = (p->position() - here).sqrMagnitude();
    if (d < best) {
      best = d;
      nearest = p.get();
    }
  }
  if (!nearest) return;
  // Upright: keep only the safe point's heading.
  float heading = nearest->eulerAngles().y;
  // A safe point turned to (10, 90, 5) gives (0, 90, 0), so a sloping marker cannot leave the car
  // tilted.
  transform().setPositionAndRotation(nearest->position(), platform::Quat::euler(0, heading, 0));
  stopBody(getComponent<platform::RigidBody>());
}

SKIDLINE_REGISTER(RE, "RE") { r.field("safePoints", &RE::safePoints); }
