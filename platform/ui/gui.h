#pragma once
// The immediate-mode GUI, called from a component's onGui: labels, boxes, buttons and toggles in
// screen rectangles (pixels from the top left), and automatic layout in rows and columns.
// Outside a GUI pass every call draws nothing and reports no click.
#include <optional>
#include <string>
#include <vector>

#include "platform/math/vector.h"
#include "platform/ui/canvas.h"

namespace platform {

struct GuiStyleState {
  Color textColor{1, 1, 1, 1};
};

struct GuiStyle {
  TextAlign alignment = TextAlign::UpperLeft;
  int fontSize = 0;  // 0 or less: the default size
  GuiStyleState normal;
  static constexpr int kDefaultFontSize = 14;
  int effectiveFontSize() const { return fontSize > 0 ? fontSize : kDefaultFontSize; }
};

struct GuiSkin {
  GuiStyle label;
  GuiStyle button{TextAlign::MiddleCenter, 0, {}};
  GuiStyle toggle;
  GuiStyle box{TextAlign::UpperCenter, 0, {}};
};

// One thing the GUI drew, kept for the headless dump: kind ("label", "box", "button", "toggle"),
// rectangle, text, and the button's click or the toggle's state.
struct GuiRecordEntry {
  std::string kind;
  Rect rect;
  std::string text;
  std::optional<bool> value;
};

class Gui {
 public:
  // The skin lasts for the whole run, as the game's settings code expects.
  static GuiSkin& skin();

  static void label(Rect r, const std::string& text, const GuiStyle* style = nullptr);
  static void label(Rect r, const std::string& text, const GuiStyle& style) { label(r, text, &style); }
  static void box(Rect r, const std::string& text = {});
  // True in the pass in which the button was clicked (pressed and released over it).
  static bool button(Rect r, const std::string& text);
  // The new state: flipped in the pass in which it was clicked.
  static bool toggle(Rect r, bool value, const std::string& text);
};

// Automatic layout: without an area the layout starts at the top left of the screen and stacks
// vertically. Items take the size of their content; rows place items left to right, columns top
// to bottom, with a small gap. Flexible space shares what a row or column leaves free (measured in
// the previous frame, so it settles after the first frame).
class GuiLayout {
 public:
  static void beginArea(Rect r);
  static void endArea();
  static void beginHorizontal();
  static void endHorizontal();
  static void beginVertical();
  static void endVertical();
  static void label(const std::string& text);
  static bool button(const std::string& text);
  static bool toggle(bool value, const std::string& text);
  static void box(const std::string& text);
  static void space(float pixels);
  static void flexibleSpace();
};

}  // namespace platform
