#pragma once
// What the UI draws in a frame, in screen pixels from the top left: filled rectangles and text.
// Widgets and the immediate-mode GUI paint through a UiPainter; the UI system hands the items to
// the renderer's 2D draw list after the GUI passes.
#include <functional>
#include <string>
#include <vector>

#include "platform/math/vector.h"
#include "platform/ui/canvas.h"

namespace platform {

struct UiDrawItem {
  enum class Kind { Rect, Text } kind = Kind::Rect;
  Rect rect;
  Color color;
  std::string text;
  int fontSize = 0;
  TextAnchor alignment = TextAnchor::upperLeft;
  std::string sprite;  // rectangles: an optional procedural texture name
};

// Width and height in pixels of a line of text at a font size.
using TextMeasure = std::function<Vec2(const std::string& text, int fontSize)>;
// An estimate for when no font is loaded (headless runs without rendering).
Vec2 estimateTextSize(const std::string& text, int fontSize);

class UiPainter {
 public:
  UiPainter(std::vector<UiDrawItem>& out, Vec2 screen) : out_(out), screen_(screen) {}

  Vec2 screen() const { return screen_; }
  // Canvas units of the canvas in use (null: the default reference resolution).
  void setCanvas(const Canvas* canvas) { canvas_ = canvas; }
  Rect toScreen(Rect canvasRect) const;
  float scale() const;

  // In canvas units.
  void rect(Rect r, Color c, const std::string& sprite = {});
  void text(Rect r, const std::string& text, int fontSize, Color c, TextAnchor a);
  // In screen pixels (the immediate-mode GUI).
  void screenRect(Rect r, Color c);
  void screenText(Rect r, const std::string& text, int fontSize, Color c, TextAnchor a);

 private:
  std::vector<UiDrawItem>& out_;
  Vec2 screen_;
  const Canvas* canvas_ = nullptr;
};

}  // namespace platform
