#pragma once
// Choosing the rendering quality: a row of one GUI button per quality level (Quality), one
// operation that menu widgets bind to (SetQ), and a dropdown that remembers the chosen entry
// across runs (Dropd). The dropdown's entry index is the quality level index.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Dropdown;
}

// Draws, in every GUI pass, six spacer labels and then one button per quality level; a click
// switches to that level at once.
class Quality : public platform::Component {
 public:
  void onGui() override;
};

// Bound in scene data to buttons or to a dropdown's value-changed event.
class SetQ : public platform::Component {
 public:
  // Switches the quality level now, expensive changes included.
  void SetQuality(int qualityIndex);
};

// Keeps the dropdown on its own object in step with the stored preference "optionvalu".
class Dropd : public platform::Component {
 public:
  static constexpr const char* PrefName = "optionvalu";

  platform::Ref<platform::Dropdown> _dropdown;

  // Finds the dropdown and subscribes to its changes; each change is stored and written at once.
  void onCreate() override;
  // Shows the stored entry (on a first run, the quality the game runs at); a change fires the
  // dropdown's event (and so applies the quality).
  void onStart() override;
  // Follows quality changes made elsewhere (the top-row buttons), so both show one level.
  void onFrame() override;

 private:
  void storeValue();
  unsigned long seenChanges_ = 0;
};

// The stored quality choice, applied once when the game starts; -1 when nothing is stored.
int storedQualityChoice();
