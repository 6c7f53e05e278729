#pragma once
// How widgets and the immediate-mode GUI paint into the frame's 2D draw list: widgets in canvas
// units (scaled to the screen here), the GUI in screen pixels from the top left.
#include <string>

#include "platform/math/vector.h"
#include "platform/render/draw_list.h"
#include "platform/ui/canvas.h"

namespace platform {

class UiPainter {
 public:
  UiPainter(DrawList2D& out, Vec2 screen) : out_(out), screen_(screen) {}

  Vec2 screen() const { return screen_; }
  // Canvas units of the canvas in use (null: the default reference resolution).
  void setCanvas(const Canvas* canvas) { canvas_ = canvas; }
  Rect toScreen(Rect canvasRect) const;
  float scale() const;

  // In canvas units; the font size scales with the canvas.
  void rect(Rect r, Color c, const std::string& sprite = {});
  // Turned `angle` degrees anticlockwise about `pivot` (a share of the rectangle from its top left).
  void turnedRect(Rect r, Color c, const std::string& sprite, float angle, Vec2 pivot);
  void text(Rect r, const std::string& text, int fontSize, Color c, TextAlign a);
  void image(Rect r, const RenderImage& image, Color c = {1, 1, 1, 1});
  // In screen pixels (the immediate-mode GUI).
  void screenRect(Rect r, Color c);
  void screenText(Rect r, const std::string& text, float fontSize, Color c, TextAlign a);

 private:
  DrawList2D& out_;
  Vec2 screen_;  // px
  const Canvas* canvas_ = nullptr;
};

}  // namespace platform
