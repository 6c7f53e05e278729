#pragma once
// How levels end: finish triggers that load a win or game-over scene on a tagged contact, hit
// counters that win at a threshold, damage bars (UI sliders) that end the attempt when empty, and
// a target that turns to face another object.
#include <string>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Animator;
class Slider;
class Text;
}  // namespace platform

// Loads its row's scene when an object with its row's tag enters. Members with panels also keep
// three objects in a start state and re-apply it every frame while activateTrigger is set.
class FinishTrigger : public platform::Component {
 public:
  struct Row {
    const char* tag;
    const char* scene;
    bool panels = false;
  };
  explicit FinishTrigger(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  bool activateTrigger = false;
  platform::Ref<platform::Object> TOO, textO, Sound;

  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  const Row* row_;
};

SKIDLINE_FAMILY_MEMBER(LL, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLB, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBTT, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBTT23Path, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBTT23PathTVV, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBWin1, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBWin2, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBWin2GE22, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBWin2T22, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(LLBWin2T22TV, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(BTT1, FinishTrigger);
SKIDLINE_FAMILY_MEMBER(BTT2, FinishTrigger);

// The count label shared by hit and pickup counters: "Count; " and the count.
std::string countLabel(int count);
// The hit counters' label update: shows the count; from 35 on shows "Done!" and loads "WinTT".
void showHitCount(int count, platform::Text* countText, platform::Text* winText);

// A bar that loses its row's damage on each contact with the `opponent` tag; when empty it sets
// the animator's "isDead" or loads NewLevel.
class DamageBar : public platform::Component {
 public:
  enum class Outcome { Dies, LoadsNewLevel };
  struct Row {
    float damage;
    Outcome outcome;
    const char* newLevel = "";
  };
  explicit DamageBar(const Row& row) : NewLevel(row.newLevel), row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  platform::Ref<platform::Slider> healthbar;
  std::string NewLevel;
  std::string opponent;

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  const Row* row_;
  platform::Ref<platform::Animator> anim;
};

SKIDLINE_FAMILY_MEMBER(detectHit, DamageBar);
SKIDLINE_FAMILY_MEMBER(detectHit2, DamageBar);
SKIDLINE_FAMILY_MEMBER(detectHit2TV, DamageBar);

// Counts "End" contacts on a label; the 35th wins the level.
class HitCounter : public platform::Component {
 public:
  struct Row {
    bool extraFields;  // carries the unread opponent and DD fields
  };
  explicit HitCounter(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  std::string opponent;
  platform::Ref<platform::Object> DD;
  platform::Ref<platform::Text> countText, winText;

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;
  int hits() const { return count; }

 private:
  const Row* row_;
  int count = 0;
};

SKIDLINE_FAMILY_MEMBER(detectHit3, HitCounter);
SKIDLINE_FAMILY_MEMBER(HitBK1, HitCounter);

// A bar of 100 that "Hit" contacts drain by 25; once empty it switches five objects off on every
// contact, and the counting members count every contact from then on toward the win at 35.
class DrainedBar : public platform::Component {
 public:
  struct Row {
    bool counts;
  };
  explicit DrainedBar(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  platform::Ref<platform::Slider> healthbar;
  std::string opponent;
  platform::Ref<platform::Object> DD1, DD2, DD3, DD4, DD5;
  platform::Ref<platform::Text> countText, winText;

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;
  int hits() const { return count; }

 private:
  bool empty() const;
  void switchOffAll();
  const Row* row_;
  int count = 0;
};

SKIDLINE_FAMILY_MEMBER(detectHit3P, DrainedBar);
SKIDLINE_FAMILY_MEMBER(detectHit3P2, DrainedBar);
SKIDLINE_FAMILY_MEMBER(detectHit3P3, DrainedBar);

// The first contact with the opponent ends the attempt (after the bar, DD and the count label).
class detectHit3TVV : public platform::Component {
 public:
  platform::Ref<platform::Slider> healthbar;
  std::string NewLevel = "Game Over B1";
  platform::Ref<platform::Text> countText;
  std::string opponent;
  platform::Ref<platform::Object> DD;

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  void showCount();
  int count = 0;
};

// Turns to face `target` at `speed` radians per second of scaled time.
class Btarget : public platform::Component {
 public:
  platform::Ref<platform::Transform> target;
  float speed = 1;
  void onFrame() override;
};
