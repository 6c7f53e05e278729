#pragma once
// The scene's event system: which widget is selected, and keyboard/gamepad navigation between
// widgets. The arrow keys and the "Horizontal"/"Vertical" axes move the selection to the nearest
// usable widget in that direction; "Submit" presses the selected widget.
#include "platform/core/component.h"
#include "platform/ui/canvas.h"

namespace platform {

class EventSystem : public Component {
 public:
  Ref<Object> firstSelected;

  // The most recently enabled event system that is still active, or null.
  static EventSystem* current();

  Object* selected() const { return selected_.get(); }
  void setSelectedGameObject(Object* object) { selected_ = Ref<Object>(object); }
  // Spelled as the game's menu code calls it.
  void SetSelectedGameObject(Object* object) { setSelectedGameObject(object); }

  // The selected widget when it can still be used, else null.
  Widget* selectedWidget() const;
  // Moves the selection; with nothing selected it selects firstSelected or the first usable widget.
  void move(NavDirection direction);
  void submit();
  void cancel();

  void onEnable() override;
  void onStart() override;
  void onDisable() override;

 private:
  Ref<Object> selected_;
};

// The widget the event system would move to from `from` in `direction`: the usable widget whose
// centre lies in that direction, scoring nearness and alignment; null when there is none.
Widget* findNavigationTarget(const Widget& from, NavDirection direction);

}  // namespace platform
