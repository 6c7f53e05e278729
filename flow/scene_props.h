#pragma once
// Level scenery that reacts: animations that start when the player arrives, sounds on tagged
// contacts, objects that vanish after a time or for good, objects kept across scenes, spinning
// and camera-facing objects, a random spawn placement, the frame-rate limiter, the screenshot
// key and a few menu aids.
#include <string>

#include "flow/family.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/core/routine.h"
#include "platform/math/vector.h"

namespace platform {
class Animation;
class Animator;
class AudioSource;
class Button;
class Camera;
class TopDownCamera;
}  // namespace platform

// ---------------------------------------------------------------- animations on contact

// The animator starts (is enabled) on the first contact with the member's tag.
class ContactAnimation : public platform::Component {
 public:
  struct Row {
    bool enabledAtStart;
    bool onCollision;  // a solid collision rather than a trigger contact
    const char* tag;
  };
  explicit ContactAnimation(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;
  void onCollisionEnter(const platform::Collision& collision) override;

 private:
  void contact(const platform::Object& other, bool collision);
  const Row* row_;
  platform::Ref<platform::Animator> myAnimation;
};

SKIDLINE_FAMILY_MEMBER(Anim, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim2, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim3, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim4, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim5, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim6, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim2TREE, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim3Hit, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(Anim4Hit, ContactAnimation);
SKIDLINE_FAMILY_MEMBER(AnimB, ContactAnimation);

// ---------------------------------------------------------------- timed and permanent removal

// `item` disappears the member's delay (scaled seconds) after the component's first frame.
class TimedRemoval : public platform::Component {
 public:
  struct Row {
    float delay;
  };
  explicit TimedRemoval(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  platform::Ref<platform::Object> item;
  void onFrame() override;

 private:
  const Row* row_;
  platform::Ref<platform::Object> requested_;
};

SKIDLINE_FAMILY_MEMBER(DGOOT, TimedRemoval);
SKIDLINE_FAMILY_MEMBER(DGOOT2, TimedRemoval);
SKIDLINE_FAMILY_MEMBER(DGOOT21, TimedRemoval);
SKIDLINE_FAMILY_MEMBER(DGOOT3, TimedRemoval);
SKIDLINE_FAMILY_MEMBER(DGOOT7, TimedRemoval);
SKIDLINE_FAMILY_MEMBER(DGOOT9, TimedRemoval);

// Keeps `item` across scene changes.
class DOL : public platform::Component {
 public:
  platform::Ref<platform::Object> item;
  void onStart() override;
};

// Keeps the button's object across scene changes.
class DOL1 : public platform::Component {
 public:
  platform::Ref<platform::Button> button;
  void onFrame() override;
};

// An object removed for good: once any of them is removed, all of them go at their start, in
// every later scene and run.
inline constexpr const char* kDestroyedObjectKey = "DestroyedObjectFlag";

class PermanentRemoval : public platform::Component {
 public:
  struct Row {};
  explicit PermanentRemoval(const Row&) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  void onStart() override;
  void DestroyObject();
};

SKIDLINE_FAMILY_MEMBER(PDES, PermanentRemoval);
SKIDLINE_FAMILY_MEMBER(PDES0, PermanentRemoval);

// ---------------------------------------------------------------- sounds on contact

// On contact with the member's tag: switches the other object on or off, then unmutes a muted
// source or plays it from the start. Some members remove their own object a little later.
class ContactSound : public platform::Component {
 public:
  struct Row {
    const char* tag;
    bool otherOn;        // the other object is switched on (else off)
    float destroyDelay;  // own object destroyed this long after the contact; negative: kept
  };
  explicit ContactSound(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>&, const Row&) {}

  void onStart() override;
  void onTriggerEnter(platform::Collider& other) override;

 private:
  const Row* row_;
  platform::Ref<platform::AudioSource> audio;
  int count = 0;
};

SKIDLINE_FAMILY_MEMBER(HitTriggerSoundN, ContactSound);
SKIDLINE_FAMILY_MEMBER(HitTriggerSound, ContactSound);
SKIDLINE_FAMILY_MEMBER(TireTriggerSound, ContactSound);
SKIDLINE_FAMILY_MEMBER(TireTriggerSoundDestroy, ContactSound);
SKIDLINE_FAMILY_MEMBER(TireTriggerSoundDestroy1, ContactSound);
SKIDLINE_FAMILY_MEMBER(TireTriggerSoundDestroy2, ContactSound);

// Shows textO for one frame when an "End" object enters, keeping Sound on and TOO off after.
class play_sound_on_triggerDD : public platform::Component {
 public:
  bool activateTrigger = false;
  platform::Ref<platform::Object> TOO, textO, Sound;
  void onStart() override;
  void onFrame() override;
  void onTriggerEnter(platform::Collider& other) override;
};

// ---------------------------------------------------------------- placement and movement

// Moves this object onto one of the "Spawn" objects at start (never one of the last five when
// there are more than six).
class SpawnOnStart : public platform::Component {
 public:
  void onStart() override;
  // The index picked among `count` spawn points for a uniform draw `unit` in [0, 1).
  static int pick(int count, double unit);
};

// Turns by `speed` degrees per frame about its own axes.
class Rotate : public platform::Component {
 public:
  platform::Vec3 speed;
  void onFrame() override;
};

// Keeps its forward axis pointed at the main camera.
class faceCamera : public platform::Component {
 public:
  void onFrame() override;
};

// The pause keys switch TREE on.
class Tree2 : public platform::Component {
 public:
  platform::Ref<platform::Object> TREE;
  void onFrame() override;
};

namespace props {
// Rewinds the "Button" clip of `anim` at start. (In a namespace: `time` is also a C library name.)
class time : public platform::Component {
 public:
  platform::Ref<platform::Animation> anim;
  void onStart() override;
};
}  // namespace props

// ---------------------------------------------------------------- frame rate and screenshots

// Paces frames to TargetFrameRate on the real-time clock: sleeps all but the last 10 ms of each
// wait, then spins. The schedule never resets, so after a slow frame the next ones run unthrottled
// until real time catches up.
class TFRM : public platform::Component {
 public:
  float TargetFrameRate = 60;

  void onCreate() override;
  // Time spent sleeping and spinning so far, in seconds of real time.
  double sleptSeconds() const { return slept_; }
  double spunSeconds() const { return spun_; }

 private:
  platform::Routine pace();
  int MaxRate = 9999;
  double currentFrameTime = 0;
  double slept_ = 0;
  double spun_ = 0;
};

// F9 writes "screenshotN.png" into the game's screenshot folder, N one more than the last, skipping
// names already taken.
class TakeScreenshot : public platform::Component {
 public:
  // $XDG_DATA_HOME/skidline/screenshots, or ~/.local/share/skidline/screenshots.
  static std::string folder();
  void onFrame() override;
  int lastNumber() const { return screenshotCount; }

 private:
  int screenshotCount = 0;
};

// Two buttons that tilt the main camera to 45 or 90 degrees.
class DemoScene : public platform::Component {
 public:
  platform::Ref<platform::Button> btn45, btn90;
  void onStart() override;

 private:
  void SetXRotation(platform::Transform& t, float angle);
  platform::Ref<platform::Transform> camera_;
};

// A click on an object tagged targetsTag makes the top-down camera follow it; a click on anything
// else drops the target.
class TargetSelector : public platform::Component {
 public:
  std::string targetsTag;
  void onStart() override;
  void onFrame() override;

 private:
  platform::Ref<platform::TopDownCamera> topDown_;
  platform::Ref<platform::Camera> camera_;
};
