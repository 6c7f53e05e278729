#pragma once
// The retained widgets of a canvas: text label, image, slider, button, dropdown and toggle.
// Plain values are public fields; values whose change fires an event are read with value()/isOn()
// and written with setValue()/setIsOn() (the authored start value lives in the public field with
// the trailing underscore, which only the scene loader writes).
#include <string>
#include <vector>

#include "platform/data/registry.h"
#include "platform/ui/canvas.h"

namespace platform {

class Text : public Widget {
 public:
  std::string text;
  int fontSize = 24;
  Color color{0.196f, 0.196f, 0.196f, 1};
  TextAlign alignment = TextAlign::UpperLeft;

  void setText(std::string t) { text = std::move(t); }
  void draw(UiPainter& painter, bool selected) const override;
};

class Image : public Widget {
 public:
  Color color{1, 1, 1, 1};
  std::string sprite;  // a procedural texture name; empty draws a plain coloured rectangle
  // The image turns with its object's rotation about z, anticlockwise, about this point (a share
  // of its rectangle from the top left): a dial's needle turns about its foot.
  Vec2 pivot{0.5f, 0.5f};

  void draw(UiPainter& painter, bool selected) const override;
};

// Shared by the widgets the player can use.
class Selectable : public Widget {
 public:
  bool interactable = true;
  bool takesPointer() const override { return true; }
  bool selectable() const override { return interactable && visible(); }
  bool usable() const { return interactable && visible(); }
};

class Slider : public Selectable {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value_ = 0;              // authored start value
  EventBindings onValueChanged;  // receives the new value

  // The value, always within the range (the range's ends in either order).
  float value() const;
  // Clamps, stores and fires onValueChanged when the stored value changes; NaN is ignored.
  void setValue(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void onCreate() override;
  void pointerDown(Vec2 p) override { pointerDrag(p); }
  void pointerDrag(Vec2 p) override;
  bool navigate(NavDirection d) override;
  void draw(UiPainter& painter, bool selected) const override;
};

// Widgets used by a click: a press and a release over the widget, or Submit while selected.
class Clickable : public Selectable {
 public:
  // What a click does; false when the widget did nothing.
  virtual bool click() = 0;
  void pointerDown(Vec2) override { pressed_ = true; }
  void pointerUp(Vec2, bool over) override;
  void submit() override { click(); }

 private:
  bool pressed_ = false;
};

// The font size at which a label fits its widget's width: a label too wide is drawn smaller rather
// than spilling over its neighbours. Measured again only when the label or the width changes.
class LabelFit {
 public:
  int size(const std::string& text, int fontSize, float width) const;

 private:
  mutable std::string text_;
  mutable float width_ = -1;
  mutable int fontSize_ = 0, fitted_ = 0;
};

class Button : public Clickable {
 public:
  std::string label;
  EventBindings onClick;

  // Runs the click bindings when the button is interactable and active; false when it did nothing.
  bool click() override;
  void draw(UiPainter& painter, bool selected) const override;

 private:
  LabelFit fit_;
};

class Toggle : public Clickable {
 public:
  std::string label;
  bool isOn_ = false;            // authored start value
  EventBindings onValueChanged;  // receives the new state

  bool isOn() const { return isOn_; }
  // Stores and fires onValueChanged when the state changes.
  void setIsOn(bool on);
  bool click() override;  // flips the state when usable
  void draw(UiPainter& painter, bool selected) const override;
};

class Dropdown : public Selectable {
 public:
  std::vector<std::string> options;
  int value_ = 0;                // authored start value
  EventBindings onValueChanged;  // receives the new index

  int value() const { return value_; }
  // Clamps to the options and fires onValueChanged when the index changes; with no options it
  // does nothing.
  void setValue(int index);
  void addOptions(const std::vector<std::string>& more) { options.insert(options.end(), more.begin(), more.end()); }
  void clearOptions();
  // The text of the chosen option ("" when there are none).
  std::string captionText() const;

  // The list of options opens below the dropdown: a click or Submit opens it, a click on an entry
  // or Submit on the highlighted entry chooses it, a click elsewhere or Cancel closes it.
  bool expanded() const { return expanded_; }
  void open();
  void close() { expanded_ = false; }
  bool click();                    // opens the list when usable; false when it did nothing
  Rect itemRect(int index) const;  // in canvas units

  void onCreate() override;
  void onDisable() override { expanded_ = false; }
  void pointerDown(Vec2 p) override;
  void pointerUp(Vec2 p, bool over) override;
  void submit() override;
  bool navigate(NavDirection d) override;
  bool capturing() const override { return expanded_; }
  bool hitExtra(Vec2 p) const override;
  void cancel() override { expanded_ = false; }
  void draw(UiPainter& painter, bool selected) const override;

 private:
  bool expanded_ = false;
  bool pressed_ = false;
  int highlighted_ = 0;
  LabelFit fit_;
};

}  // namespace platform
