#pragma once
// Moving between scenes from keys, gamepad buttons and UI buttons: changes that wait a moment so
// a click can be heard, changes at once, quitting, switching menu panels, toggling sets of
// objects from a key, and button sounds.
#include <functional>
#include <string>
#include <vector>

#include "flow/family.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/core/routine.h"
#include "platform/input/key_code.h"

namespace platform {
class AudioSource;
}

// How long a clicked change waits, so its click sound can be heard.
inline constexpr float kClickDelay = 0.2f;

// Waits `delay` seconds of scaled game time (standing still while paused), then direct-loads the
// scene `sceneName` gives at that moment. Owned by the component that starts it.
platform::Routine delayedSceneChange(float delay, std::function<std::string()> sceneName);

// UI bindings: a change to the named scene after the click delay.
class ChangeScene : public platform::Component {
 public:
  void ChangeToScene(const std::string& sceneToChangeTo);
};
class ChangeScene1 : public platform::Component {
 public:
  void ChangeToScene(const std::string& sceneToChangeTo);
};
// UI binding: a change to the named scene at once.
class ChangeSTT : public platform::Component {
 public:
  void ChangeToScene(const std::string& sceneToChangeTo);
};

// Keys that leave a scene (or the game). Each member lists its keys and what they do.
class MenuKey : public platform::Component {
 public:
  enum class Action { ClickThenChange, ChangeAtOnce, Quit };
  struct Row {
    std::vector<platform::KeyCode> keys;  // by key code
    std::vector<std::string> keyNames;    // by name ("joystick button 5")
    std::vector<std::string> buttons;     // named input buttons ("Cancel")
    Action action;
  };
  explicit MenuKey(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  std::string NewLevel = "levelMenuB";
  platform::Ref<platform::AudioSource> new1;
  platform::AudioClip new2;

  void onFrame() override;
  bool pressed() const;

 private:
  const Row* row_;
};

SKIDLINE_FAMILY_MEMBER(ButtonP, MenuKey);
SKIDLINE_FAMILY_MEMBER(CSBTBTBT, MenuKey);
SKIDLINE_FAMILY_MEMBER(MenuAMA, MenuKey);
SKIDLINE_FAMILY_MEMBER(CSBTTVTVTV, MenuKey);
SKIDLINE_FAMILY_MEMBER(APQ, MenuKey);

// Returns to a menu by itself after `delay` seconds of scaled game time.
class CSOTOK : public platform::Component {
 public:
  float delay = 440;
  std::string NewLevel = "levelMenuB";
  void onStart() override;
};

// Switches from one menu panel to another and moves the UI selection to its first widget.
class BHL : public platform::Component {
 public:
  platform::Ref<platform::Object> OffCanvas;
  platform::Ref<platform::Object> OnCanvas;
  platform::Ref<platform::Object> FirstObject;
  void Switch();
};

// Three objects switched together from a key (keyboard on release, gamepad on press).
class KeyToggle : public platform::Component {
 public:
  struct Row {
    bool resetAtStart;      // start with textO off, Sound on, S2 off
    platform::KeyCode key;  // acts when released
    bool showText;          // true: textO on, Sound off, S2 on; false: the reverse
  };
  explicit KeyToggle(const Row& row) : row_(&row) {}
  template <class T>
  static void describe(platform::TypeBuilder<T>& r, const Row& row);

  platform::Ref<platform::Object> textO;
  platform::Ref<platform::Object> Sound;
  platform::Ref<platform::Object> S2;

  void onStart() override;
  void onFrame() override;

 private:
  void apply(bool showText);
  const Row* row_;
};

SKIDLINE_FAMILY_MEMBER(EBFPS, KeyToggle);
SKIDLINE_FAMILY_MEMBER(EBFPSTVTV, KeyToggle);
SKIDLINE_FAMILY_MEMBER(EBFPS2, KeyToggle);
SKIDLINE_FAMILY_MEMBER(EBFPS2TVTV, KeyToggle);

// Hover and click sounds of a button.
class BSOKAY : public platform::Component {
 public:
  platform::Ref<platform::AudioSource> new1;
  platform::AudioClip hover1;
  platform::AudioClip click1;
  void HoverAudio();
  void ClickAudio();
};
