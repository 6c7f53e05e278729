#pragma once
// Keeping an attempt going or ending it: the player's body returns to its start or last
// checkpoint from a death volume and moves on after a goal; a health value drains every second
// and reloads the level when empty; pickups add health; a reset button puts the car back on the
// nearest safe point.
#include <vector>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {
class Slider;
}

class respawn : public platform::Component {
 public:
  // The build index the last goal loaded; kept for the whole run.
  static int levelMenuMo;

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;
  platform::Vec3 restartPosition() const { return startPos; }
  platform::Quat restartRotation() const { return startRot; }

 private:
  void nextLevel();
  platform::Vec3 startPos;
  platform::Quat startRot;
};

// A health value (one per member class, kept for the whole run) that loses 2 every second of
// scaled time and is shown on a slider; at 0 the level reloads. A member that holds its health
// keeps it at 100 instead.
class HealthDrain : public platform::Component {
 public:
  struct Row {
    int* health;
    bool holdsFull;
  };
  explicit HealthDrain(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  platform::Ref<platform::Object> player;
  platform::Ref<platform::Slider> healthBar;

  void onStart() override;

 private:
  void ReduceHealth();
  const Row* row_;
};

class PlayerManager final : public HealthDrain {
 public:
  PlayerManager();
  static int health;
};
class PlayerManager_C3 final : public HealthDrain {
 public:
  PlayerManager_C3();
  static int health;
};
class PlayerManager666Mo final : public HealthDrain {
 public:
  PlayerManager666Mo();
  static int health;
};

// Adds its row's amount to PlayerManager's health when anything enters, then vanishes.
class HealthPickup : public platform::Component {
 public:
  struct Row {
    int amount;
  };
  explicit HealthPickup(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>&, const Row&) {}

  void onTriggerEnter(platform::Collider& other) override;

 private:
  const Row* row_;
  bool taken_ = false;
};

SKIDLINE_FAMILY_MEMBER(pickup, HealthPickup);
SKIDLINE_FAMILY_MEMBER(pickup_Health, HealthPickup);
SKIDLINE_FAMILY_MEMBER(pickup_Health_INF, HealthPickup);
SKIDLINE_FAMILY_MEMBER(pickup_Health_Text, HealthPickup);

// The virtual "reset" button puts the vehicle on the nearest safe point, upright and at rest.
class RE : public platform::Component {
 public:
  std::vector<platform::Ref<platform::Transform>> safePoints;
  void onFrame() override;
  void ResetCar();
};
