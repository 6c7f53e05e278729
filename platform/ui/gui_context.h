#pragma once
// The state of the immediate-mode GUI during one frame's GUI passes: where it draws, which
// pointer releases may count as clicks, and the layout groups in use. The UI system owns it.
#include <optional>
#include <vector>

#include "platform/ui/gui.h"
#include "platform/ui/painter.h"
#include "platform/ui/ui_system.h"

namespace platform {

class GuiContext {
 public:
  // The context of the GUI pass running now, or null outside one.
  static GuiContext* current();

  // A pointer release of this frame over the GUI: where it went down and where it came up.
  using Release = GuiContextRelease;

  void begin(Vec2 screen, TextMeasurer measure, std::vector<Release> releases, DrawList2D& out,
             std::vector<GuiRecordEntry>& record);
  void end();

  Vec2 screen() const { return screen_; }
  UiPainter& painter() { return *painter_; }
  Vec2 measure(const std::string& text, int fontSize) const;
  void recordDraw(const char* kind, Rect r, const std::string& text, std::optional<bool> value);
  // True once for a release that went down and came up inside `r`.
  bool takeClick(Rect r);

  // Layout.
  void beginGroup(bool horizontal, const Rect* area);
  void endGroup(bool area);
  Rect place(Vec2 size);
  void space(float pixels);
  void flexibleSpace();

 private:
  struct Group {
    bool horizontal = false;
    bool area = false;
    int id = 0;
    // All in px.
    Vec2 origin;      // screen position
    Vec2 available;   // room left
    Vec2 cursor;      // offset of the next item from the origin
    float cross = 0;  // largest size across the main axis
    float fixed = 0;  // main-axis size of everything but flexible space
    int flexCount = 0;
    float flexSize = 0;  // each flexible space's share
    int items = 0;
  };
  struct GroupMemory {
    float fixed = 0;  // px
    int flexCount = 0;
    bool known = false;
  };
  // By group id (ids count up from 0 each frame); kept between frames so steady frames allocate nothing.
  using GroupMemories = std::vector<GroupMemory>;
  static void remember(GroupMemories& m, int id, GroupMemory g);
  void advance(Group& g, Vec2 size, bool gap);

  Vec2 screen_;  // px
  TextMeasurer measure_;
  std::vector<Release> releases_;
  std::optional<UiPainter> painter_;
  std::vector<GuiRecordEntry>* record_ = nullptr;
  size_t recorded_ = 0;  // entries written in this pass
  std::vector<Group> groups_;
  int nextGroupId_ = 0;
  GroupMemories lastFrame_, thisFrame_;
};

}  // namespace platform
