#pragma once
// The UI's engine system: each frame it routes pointer presses to the topmost widget under them,
// moves the event system's selection from navigation input, runs the immediate-mode GUI context
// around the GUI passes, and then paints the canvases and the GUI into the frame's 2D items.
#include <map>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/ui/gui.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/widgets.h"

namespace platform {

class GuiContext;
struct GuiContextRelease {
  Vec2 from, to;
  bool used = false;
};

class UiSystem : public EngineSystem {
 public:
  explicit UiSystem(Engine& engine);
  ~UiSystem() override;

  Vec2 screenSize() const { return screen_; }
  void setScreenSize(Vec2 screen) {
    screen_ = screen;
    followScreen_ = false;
  }
  // Follows the renderer's screen size unless set here.
  void setTextMeasurer(TextMeasurer measure);

  // Input for the next frames comes from here instead of the input system (tests, replays).
  void setInputSource(std::function<UiInput()> source) { source_ = std::move(source); }

  void beginFrame() override;
  void guiBegin() override;
  void guiEnd() override;

  // What the UI drew in the last frame (canvases first, then the GUI), and the GUI's record.
  const DrawList2D& drawList() const { return items_; }
  const std::vector<GuiRecordEntry>& guiRecord() const { return record_; }

  // Every visible widget in drawing order (later ones lie on top).
  std::vector<Widget*> widgetsInDrawOrder() const;
  // The topmost widget that takes the pointer at a screen point, or null.
  Widget* widgetAt(Vec2 screenPoint) const;

  // Widgets the headless runner's "click" event acts on: a button runs its bindings, a toggle
  // flips, a dropdown opens. False with an error when the object has no usable widget.
  static bool clickObject(Object& object, std::string& error);

 private:
  void handlePointers(const UiInput& input);
  void handleNavigation(const UiInput& input);
  void paintCanvases();
  void collectDrawOrder(std::vector<Widget*>& out) const;
  void followRendererScreen();

  Engine& engine_;
  Vec2 screen_;  // px
  bool followScreen_ = true;
  TextMeasurer measure_;
  std::function<UiInput()> source_;
  UiInput frameInput_;
  std::map<int, Ref<Widget>> pressed_;  // pointer id -> the widget it went down on
  std::map<int, Vec2> guiPresses_;      // pointers that went down on no widget: the GUI's
  std::vector<GuiContextRelease> guiReleases_;
  int lastNavCode_ = 0;
  double nextRepeat_ = 0;  // s of unscaled time when a held navigation key repeats
  std::unique_ptr<GuiContext> gui_;
  DrawList2D items_;
  std::vector<Widget*> drawOrder_;  // kept between frames so painting allocates nothing
  std::vector<GuiRecordEntry> record_;
};

}  // namespace platform
