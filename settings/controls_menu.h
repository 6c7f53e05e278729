#pragma once
// The Controls screen: one row per action of the game with its keyboard key and gamepad control.
// A click (or Submit) on a key or pad cell waits for the next key or pad press and binds it;
// Escape (or a pad button while a key is awaited) stops waiting. Rows whose bindings clash show which other actions share them.
// The widgets are authored: for an action "throttle" the buttons "throttleKey" and "throttlePad" and the label "throttleNote"
// under the canvas, and a label "status" for the prompt.
#include <string>

#include "platform/core/component.h"

class ControlsMenu : public platform::Component {
 public:
  std::string canvasPath = "canvas";  // where the row widgets live
  std::string backScene = "Settings";

  void ListenKey(const std::string& action);
  void ListenPad(const std::string& action);
  void ResetToDefaults();
  void Back();

  void onStart() override { refresh(); }
  void onFrame() override;

 private:
  void listen(const std::string& action, bool pad);
  void finishListening();
  void keepSelected();
  void refresh();
  template <class W>
  W* widget(const std::string& name) const;

  std::string listening_;
  bool listeningPad_ = false;
  long listenFrom_ = 0;  // presses count from this frame on (not the one that clicked the cell)
  long finishedAt_ = -1;
  // The press that made a binding may now also navigate (a key bound to throttle moves up): the
  // cell stays selected until that press is let go.
  std::string holdCell_;
};
