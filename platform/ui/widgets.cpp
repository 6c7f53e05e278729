/*
 * Gives a canvas's text, image, slider, button, toggle and dropdown their behaviour and their
 * looks. Pointer, navigation and submit calls first check that the widget is usable where that
 * matters, then end in a setter that stores the new state and fires the bindings only on a real
 * change; a button keeps no value and just fires. Drawing reads the same state and changes nothing
 * but the cached label size. The registrations at the end expose the stored values directly, so an
 * authored start value fires no event, and the slider and dropdown bring theirs into range in
 * onCreate().
 */
#include "platform/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/render/draw_list.h"
#include "platform/ui/painter.h"

namespace platform {

namespace {
// Widget colours: light panels with dark text; the selected widget gets a yellow frame.
constexpr Color kPanel{0.92f, 0.92f, 0.92f, 1};
// Switched-off widgets: a dark face with light ink, plainly off yet still readable over any
// backdrop (half-transparent grey on grey could not be read over a dark card).
constexpr Color kPanelDisabled{0.26f, 0.28f, 0.33f, 0.95f};
constexpr Color kInk{0.196f, 0.196f, 0.196f, 1};
constexpr Color kInkDisabled{0.80f, 0.82f, 0.86f, 1};
constexpr Color kAccent{0.25f, 0.55f, 0.95f, 1};
constexpr Color kFocus{1.0f, 0.8f, 0.2f, 1};
// The starting size: button labels and the dropdown's caption may shrink from it, while toggle
// labels and list entries are drawn at it as it is.
constexpr int kLabelSize = 24;

// The four bars lie outside the rectangle, so they cover none of the widget. The top and bottom
// bars are 2 * t wider to fill the corners: a 100 x 20 widget gets a 106 x 26 frame.
void drawFocus(UiPainter& p, Rect r) {
  const float t = 3;
  p.rect({r.x - t, r.y - t, r.width + 2 * t, t}, kFocus);
  p.rect({r.x - t, r.y + r.height, r.width + 2 * t, t}, kFocus);
  p.rect({r.x - t, r.y, t, r.height}, kFocus);
  p.rect({r.x + r.width, r.y, t, r.height}, kFocus);
}

// std::clamp is undefined when its low bound exceeds its high one, so a reversed range such as 10
// to 0 is sorted first.
float clampToRange(float v, float a, float b) {
  float lo = std::min(a, b), hi = std::max(a, b);
  return std::clamp(v, lo, hi);
}
}  // namespace

int LabelFit::size(const std::string& text, int fontSize, float width) const {
  if (text == text_ && width == width_ && fontSize == fontSize_) return fitted_;
  text_ = text;
  width_ = width;
  fontSize_ = fontSize;
  constexpr int kSmallest = 12;
  float needed = measureText(text, static_cast<float>(fontSize)).x;
  // Text width is taken as proportional to font size: a label 200 wide at size 24 in a width of
  // 150 gets floor(24 * 150 / 200) = 18. The floor of 12 also catches a negative width, and a
  // label held at 12 may still be too wide. Testing needed <= 0 keeps an empty measurement out of
  // the division.
  fitted_ = needed <= width || needed <= 0
                ? fontSize
                : std::max(kSmallest, static_cast<int>(std::floor(static_cast<float>(fontSize) * width / needed)));
  return fitted_;
}

// ------------------------------------------------------------------ Text, Image

void Text::draw(UiPainter& p, bool) const { p.text(canvasRect(), text, fontSize, color, alignment); }

void Image::draw(UiPainter& p, bool) const {
  float angle = transform().localEulerAngles().z;
  // Brings the angle into -180 to 180, so 350 becomes -10. An unturned image takes the plain path,
  // where the pivot has no effect.
  if (angle > 180) angle -= 360;
  if (angle == 0)
    p.rect(canvasRect(), color, sprite);
  else
    p.turnedRect(canvasRect(), color, sprite, angle, pivot);
}

// ------------------------------------------------------------------ Slider

float Slider::value() const {
  // Without two finite ends there is nothing to clamp to, so the stored value is returned as it
  // is, or 0 if that is not finite either.
  if (!std::isfinite(minValue) || !std::isfinite(maxValue)) return std::isfinite(value_) ? value_ : 0;
  return clampToRange(std::isfinite(value_) ? value_ : minValue, minValue, maxValue);
}

void Slider::setValue(float v) {
  if (std::isnan(v)) return;
  // Both readings go through value(), so the comparison is between clamped values: at 1 in a range
  // of 0 to 1, setting 5 stores 1 again and fires nothing. The value is stored before the event,
  // so a binding that reads the slider sees the new one.
  float before = value();
  value_ = v;
  float now = value();
  value_ = now;
  if (now != before) onValueChanged.invoke(BindingArg(static_cast<double>(now)));
}

float Slider::normalizedValue() const {
  float span = maxValue - minValue;
  // Written as !(x > 0) so that a NaN span is caught along with an empty one. The span keeps its
  // sign, which makes reversed ranges work: from 10 to 0, a value of 2.5 gives -7.5 / -10 = 0.75.
  if (!(std::fabs(span) > 0) || !std::isfinite(span)) return 0;
  return std::clamp((value() - minValue) / span, 0.0f, 1.0f);
}

void Slider::setNormalizedValue(float t) {
  if (std::isnan(t)) return;
  setValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

// Assigned directly instead of through setValue(), so bringing the start value into range fires no
// event.
void Slider::onCreate() { value_ = value(); }

void Slider::pointerDrag(Vec2 p) {
  if (!usable()) return;
  Rect r = canvasRect();
  // A press lands here too, so the knob jumps to the pointer at once. With the left edge at 100
  // and a width of 200, x = 150 gives 0.25; points beyond either end are clamped.
  if (r.width > 0) setNormalizedValue((p.x - r.x) / r.width);
}

bool Slider::navigate(NavDirection d) {
  if (d != NavDirection::Left && d != NavDirection::Right) return false;
  // A step is a tenth of the range, and Right moves towards maxValue even when that is the smaller
  // end. Left and Right count as handled even if the slider is unusable or already at its end.
  if (usable()) setNormalizedValue(normalizedValue() + (d == NavDirection::Right ? 0.1f : -0.1f));
  return true;
}

void Slider::draw(UiPainter& p, bool selected) const {
  Rect r = canvasRect();
  Rect track{r.x, r.y + r.height * 0.35f, r.width, r.height * 0.3f};
  p.rect(track, usable() ? kPanel : kPanelDisabled);
  p.rect({track.x, track.y, track.width * normalizedValue(), track.height}, kAccent);
  float knob = r.height;
  // The knob is half as wide as the slider is high and centred on the value, so at either end it
  // sticks out by a quarter of the height.
  p.rect({r.x + r.width * normalizedValue() - knob * 0.25f, r.y, knob * 0.5f, r.height}, usable() ? kInk : kInkDisabled);
  if (selected) drawFocus(p, r);
}

// ------------------------------------------------------------------ Clickable

void Clickable::pointerUp(Vec2, bool over) {
  bool wasPressed = pressed_;
  // Cleared before click() runs and also when the release is off the widget, so one press can give
  // at most one click.
  pressed_ = false;
  if (wasPressed && over) click();
}

// ------------------------------------------------------------------ Button

bool Button::click() {
  // Checked here because takesPointer() stays true for a widget that is not interactable, and
  // submit() calls click() directly.
  if (!usable()) return false;
  onClick.invoke();
  return true;
}

void Button::draw(UiPainter& p, bool selected) const {
  Rect r = canvasRect();
  p.rect(r, usable() ? kPanel : kPanelDisabled);
  p.text(r, label, fit_.size(label, kLabelSize, r.width - 12), usable() ? kInk : kInkDisabled, TextAlign::MiddleCenter);
  if (selected) drawFocus(p, r);
}

// ------------------------------------------------------------------ Toggle

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  onValueChanged.invoke(BindingArg(on));
}

bool Toggle::click() {
  if (!usable()) return false;
  setIsOn(!isOn_);
  return true;
}

void Toggle::draw(UiPainter& p, bool selected) const {
  Rect r = canvasRect();
  // The box is capped at 28 and centred vertically: in a height of 40 it starts 6 below the top.
  float box = std::min(r.height, 28.0f);
  Rect check{r.x, r.y + (r.height - box) * 0.5f, box, box};
  p.rect(check, usable() ? kPanel : kPanelDisabled);
  if (isOn_) p.rect({check.x + box * 0.2f, check.y + box * 0.2f, box * 0.6f, box * 0.6f}, kAccent);
  p.text({r.x + box + 8, r.y, r.width - box - 8, r.height}, label, kLabelSize, usable() ? kInk : kInkDisabled,
         TextAlign::MiddleLeft);
  if (selected) drawFocus(p, r);
}

// ------------------------------------------------------------------ Dropdown

void Dropdown::onCreate() {
  // The authored index is shown clamped to the options, like any later value.
  if (!options.empty()) value_ = std::clamp(value_, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::setValue(int index) {
  if (options.empty()) return;
  int clamped = std::clamp(index, 0, static_cast<int>(options.size()) - 1);
  // Compared after clamping: with three options, index 7 becomes 2 and fires nothing if 2 was
  // already chosen.
  if (clamped == value_) return;
  value_ = clamped;
  onValueChanged.invoke(BindingArg(static_cast<double>(clamped)));
}

void Dropdown::clearOptions() {
  // The chosen index is left alone, so captionText() must cope with an index beyond the options.
  options.clear();
  expanded_ = false;
}

std::string Dropdown::captionText() const {
  if (value_ < 0 || value_ >= static_cast<int>(options.size())) return {};
  return options[static_cast<size_t>(value_)];
}

void Dropdown::open() {
  // An empty list must stop here, since the clamp below would get an upper bound of -1.
  if (!usable() || options.empty()) return;
  expanded_ = true;
  highlighted_ = std::clamp(value_, 0, static_cast<int>(options.size()) - 1);
}

bool Dropdown::click() {
  if (!usable()) return false;
  if (expanded_)
    close();
  else
    open();
  return true;
}

Rect Dropdown::itemRect(int index) const {
  Rect r = canvasRect();
  // Entries are as large as the dropdown itself, and the + 1 skips its face: at y = 100 and height
  // 30, entry 0 starts at 130 and entry 2 at 190.
  return {r.x, r.y + r.height * static_cast<float>(index + 1), r.width, r.height};
}

bool Dropdown::hitExtra(Vec2 p) const {
  if (!expanded_) return false;
  for (int i = 0; i < static_cast<int>(options.size()); ++i)
    if (itemRect(i).contains(p)) return true;
  return false;
}

void Dropdown::pointerDown(Vec2) { pressed_ = true; }

void Dropdown::pointerUp(Vec2 p, bool over) {
  bool wasPressed = pressed_;
  pressed_ = false;
  if (!wasPressed) return;
  if (expanded_) {
    for (int i = 0; i < static_cast<int>(options.size()); ++i)
      if (itemRect(i).contains(p)) {
        // The list closes before the event fires, so a binding finds it closed and may open it
        // again.
        expanded_ = false;
        setValue(i);
        return;
      }
    if (canvasRect().contains(p)) expanded_ = false;
    return;
  }
  if (over) click();
}

void Dropdown::submit() {
  if (!expanded_) {
    open();
    return;
  }
  expanded_ = false;
  setValue(highlighted_);
}

bool Dropdown::navigate(NavDirection d) {
  if (!expanded_) return false;
  int n = static_cast<int>(options.size());
  // Moves only the highlight and stops at both ends; the value waits for submit(). Left and Right
  // are swallowed while the list is open.
  if (d == NavDirection::Up) highlighted_ = std::max(0, highlighted_ - 1);
  if (d == NavDirection::Down) highlighted_ = std::min(n - 1, highlighted_ + 1);
  return true;
}

void Dropdown::draw(UiPainter& p, bool selected) const {
  Rect r = canvasRect();
  p.rect(r, usable() ? kPanel : kPanelDisabled);
  std::string caption = captionText();
  // The caption is fitted to 24 less than the area it is drawn in, which leaves room for the arrow
  // at the right.
  p.text({r.x + 10, r.y, r.width - 20, r.height}, caption, fit_.size(caption, kLabelSize, r.width - 44),
         usable() ? kInk : kInkDisabled, TextAlign::MiddleLeft);
  p.text({r.x + 10, r.y, r.width - 20, r.height}, expanded_ ? "^" : "v", kLabelSize, kInk, TextAlign::MiddleRight);
  if (selected) drawFocus(p, r);
  if (!expanded_) return;
  for (int i = 0; i < static_cast<int>(options.size()); ++i) {
    Rect item = itemRect(i);
    p.rect(item, i == highlighted_ ? kAccent : kPanel);
    p.text({item.x + 10, item.y, item.width - 20, item.height}, options[static_cast<size_t>(i)], kLabelSize, kInk,
           TextAlign::MiddleLeft);
  }
}

// ------------------------------------------------------------------ registration

SKIDLINE_REGISTER(Text, "Text") {
  r.field("text", &Text::text);
  r.field("rect", &Text::rect);
  r.field("fontSize", &Text::fontSize);
  r.field("color", &Text::color);
  r.field("alignment", &Text::alignment);
}

SKIDLINE_REGISTER(Image, "Image") {
  r.field("rect", &Image::rect);
  r.field("color", &Image::color);
  r.field("sprite", &Image::sprite);
  r.field("pivot", &Image::pivot);
}

SKIDLINE_REGISTER(Slider, "Slider") {
  r.field("rect", &Slider::rect);
  r.field("minValue", &Slider::minValue);
  r.field("maxValue", &Slider::maxValue);
  r.field("value", &Slider::value_);
  r.field("interactable", &Slider::interactable);
  r.field("onValueChanged", &Slider::onValueChanged);
  r.method("SetValue", &Slider::setValue);
}

SKIDLINE_REGISTER(Button, "Button") {
  r.field("rect", &Button::rect);
  r.field("label", &Button::label);
  r.field("interactable", &Button::interactable);
  r.field("onClick", &Button::onClick);
}

SKIDLINE_REGISTER(Toggle, "Toggle") {
  r.field("rect", &Toggle::rect);
  r.field("label", &Toggle::label);
  r.field("isOn", &Toggle::isOn_);
  r.field("interactable", &Toggle::interactable);
  r.field("onValueChanged", &Toggle::onValueChanged);
  r.method("SetIsOn", &Toggle::setIsOn);
}

SKIDLINE_REGISTER(Dropdown, "Dropdown") {
  r.field("rect", &Dropdown::rect);
  r.field("options", &Dropdown::options);
  r.field("value", &Dropdown::value_);
  r.field("interactable", &Dropdown::interactable);
  r.field("onValueChanged", &Dropdown::onValueChanged);
  r.method("SetValue", &Dropdown::setValue);
}

}  // namespace platform
