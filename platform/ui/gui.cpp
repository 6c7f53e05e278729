/*
 * An immediate-mode GUI: controls are issued anew in each pass, and a call draws, records itself
 * and reports its click or value at once. A pass runs between begin and end on one current
 * context; outside it, control and layout calls draw nothing and toggles hand back their value.
 * Layout calls measure the text, take the next rectangle from the innermost open group and pass it
 * to the fixed-rectangle control. A group's full extent is known only when it closes, so flexible
 * spaces are sized from the totals of the previous pass, matched by the order in which groups
 * open.
 */
#include "platform/ui/gui.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gui_context.h"

namespace platform {

namespace {
// Not owned; set by begin and cleared by end, so it is null between passes.
GuiContext* g_current = nullptr;

constexpr float kGap = 4;         // between laid-out items
constexpr float kButtonPadX = 6;  // text to button edge
constexpr float kButtonPadY = 3;
constexpr float kToggleBox = 14;
constexpr Color kButtonFace{0.25f, 0.25f, 0.25f, 0.85f};
constexpr Color kBoxFace{0.1f, 0.1f, 0.1f, 0.6f};
constexpr Color kCheck{0.85f, 0.85f, 0.85f, 1};

int fontPixels(const GuiStyle& s) { return std::min(s.effectiveFontSize(), 4096); }  // absurd sizes stay drawable
}  // namespace

// ------------------------------------------------------------------ context

GuiContext* GuiContext::current() { return g_current; }

void GuiContext::begin(Vec2 screen, TextMeasurer measure, std::vector<Release> releases, DrawList2D& out,
                       std::vector<GuiRecordEntry>& record) {
  screen_ = screen;
  measure_ = std::move(measure);
  releases_ = std::move(releases);
  painter_.emplace(out, screen);
  record_ = &record;
  // Only the count is rewound. The old entries stay in the vector so that recordDraw can reuse
  // their strings.
  recorded_ = 0;
  groups_.clear();
  // Restarting the ids gives the nth group opened the same id in each pass, which is how it finds
  // its totals from the last one. Opening groups in a different order pairs them with another
  // group's totals for one pass.
  nextGroupId_ = 0;
  thisFrame_.clear();
  // The screen is the implicit column that layout calls use outside any area.
  Rect whole{0, 0, screen.x, screen.y};
  beginGroup(false, &whole);
  g_current = this;
}

void GuiContext::end() {
  // Closes the screen column and also groups the caller left open, so their totals are remembered
  // too.
  while (!groups_.empty()) {
    Group& g = groups_.back();
    remember(thisFrame_, g.id, {g.fixed - (g.items ? kGap : 0), g.flexCount, true});
    groups_.pop_back();
  }
  // This pass's totals become the ones the next pass reads.
  std::swap(lastFrame_, thisFrame_);
  thisFrame_.clear();
  if (record_) record_->resize(recorded_);  // the entries of this pass only
  record_ = nullptr;
  if (g_current == this) g_current = nullptr;
}

void GuiContext::remember(GroupMemories& m, int id, GroupMemory g) {
  if (id < 0) return;
  // Inner groups close before their parents, so a higher id can arrive before a lower one.
  if (static_cast<size_t>(id) >= m.size()) m.resize(static_cast<size_t>(id) + 1);
  m[static_cast<size_t>(id)] = g;
}

Vec2 GuiContext::measure(const std::string& text, int fontSize) const {
  Vec2 size = measure_ ? measure_(text, static_cast<float>(fontSize)) : measureText(text, static_cast<float>(fontSize));
  // A NaN, infinite or negative measurement would spoil the cursor for every later item in the
  // group, so it counts as 0.
  if (!std::isfinite(size.x) || size.x < 0) size.x = 0;
  if (!std::isfinite(size.y) || size.y < 0) size.y = 0;
  return size;
}

void GuiContext::recordDraw(const char* kind, Rect r, const std::string& text, std::optional<bool> value) {
  if (!record_) return;
  // Last pass's entries are overwritten in place: a readout drawn every frame allocates nothing.
  if (recorded_ < record_->size()) {
    GuiRecordEntry& e = (*record_)[recorded_];
    e.kind.assign(kind);
    e.rect = r;
    e.text.assign(text);
    e.value = value;
  } else {
    record_->push_back({kind, r, text, value});
  }
  ++recorded_;
}

// A click needs both the press and the release inside the rectangle. Marking the release as used
// means that, where controls overlap, the one called first gets it.
bool GuiContext::takeClick(Rect r) {
  for (Release& rel : releases_)
    if (!rel.used && r.contains(rel.from) && r.contains(rel.to)) {
      rel.used = true;
      return true;
    }
  return false;
}

void GuiContext::beginGroup(bool horizontal, const Rect* area) {
  Group g;
  g.horizontal = horizontal;
  g.area = area != nullptr;
  g.id = nextGroupId_++;
  // An area sits at its own screen position regardless of the open group; a nested group starts at
  // its parent's cursor and gets the space left there, never less than 0.
  if (area) {
    g.origin = {area->x, area->y};
    g.available = {area->width, area->height};
  } else if (!groups_.empty()) {
    Group& parent = groups_.back();
    g.origin = parent.origin + parent.cursor;
    g.available = {std::max(0.0f, parent.available.x - parent.cursor.x), std::max(0.0f, parent.available.y - parent.cursor.y)};
  }
  const GroupMemory* it =
      g.id >= 0 && static_cast<size_t>(g.id) < lastFrame_.size() && lastFrame_[static_cast<size_t>(g.id)].known
          ? &lastFrame_[static_cast<size_t>(g.id)]
          : nullptr;
  // Shares out what the fixed items left over. In a row 300 wide with two 50-wide buttons around
  // one flexible space, the remembered total is 50 + 4 + 50 = 104, so the space gets 196 and the
  // second button ends exactly at 300.
  if (it && it->flexCount > 0) {
    float main = horizontal ? g.available.x : g.available.y;
    g.flexSize = std::max(0.0f, (main - it->fixed) / static_cast<float>(it->flexCount));
  }
  groups_.push_back(g);
}

void GuiContext::endGroup(bool area) {
  // The implicit screen column stays; a stray end (or an end of the wrong kind) is ignored.
  if (groups_.size() <= 1 || groups_.back().area != area) return;
  // Copied because pop_back destroys the element, and its totals are still needed below.
  Group g = groups_.back();
  groups_.pop_back();
  remember(thisFrame_, g.id, {g.fixed - (g.items ? kGap : 0), g.flexCount, true});  // no gap after the last item
  // Areas are placed absolutely, so closing one does not move the parent's cursor.
  if (area) return;
  // The size runs along the group's direction by its cursor, flexible space included, less the gap
  // after the last item; across it, the largest item counts. Two 50x20 items in a row give 104x20.
  Vec2 size = g.horizontal ? Vec2{g.cursor.x > 0 ? g.cursor.x - (g.items ? kGap : 0) : 0, g.cross}
                           : Vec2{g.cross, g.cursor.y > 0 ? g.cursor.y - (g.items ? kGap : 0) : 0};
  advance(groups_.back(), size, true);
}

void GuiContext::advance(Group& g, Vec2 size, bool gap) {
  float step = (g.horizontal ? size.x : size.y) + (gap ? kGap : 0);
  if (g.horizontal) {
    g.cursor.x += step;
    g.cross = std::max(g.cross, size.y);
  } else {
    g.cursor.y += step;
    g.cross = std::max(g.cross, size.x);
  }
  // Fixed extent grows here but not in flexibleSpace; counting flexible pixels as fixed would
  // shrink their share in the next pass.
  g.fixed += step;
  if (gap) ++g.items;
}

Rect GuiContext::place(Vec2 size) {
  Group& g = groups_.back();
  Rect r{g.origin.x + g.cursor.x, g.origin.y + g.cursor.y, size.x, size.y};
  advance(g, size, true);
  return r;
}

void GuiContext::space(float pixels) {
  // A negative distance would move the cursor back over earlier items, and NaN would spoil it.
  if (!std::isfinite(pixels) || pixels < 0) return;
  Group& g = groups_.back();
  advance(g, g.horizontal ? Vec2{pixels, 0} : Vec2{0, pixels}, false);
}

void GuiContext::flexibleSpace() {
  Group& g = groups_.back();
  // The count serves the next pass, while the cursor moves by the size worked out from the last
  // one. A newly added space therefore gets its proper share one pass later.
  ++g.flexCount;
  if (g.horizontal)
    g.cursor.x += g.flexSize;
  else
    g.cursor.y += g.flexSize;
}

// ------------------------------------------------------------------ fixed-rectangle controls

GuiSkin& Gui::skin() {
  // One skin shared by all contexts; a change affects the controls drawn after it.
  static GuiSkin skin;
  return skin;
}

void Gui::label(Rect r, const std::string& text, const GuiStyle* style) {
  GuiContext* c = GuiContext::current();
  if (!c) return;
  const GuiStyle& s = style ? *style : skin().label;
  c->painter().screenText(r, text, static_cast<float>(fontPixels(s)), s.normal.textColor, s.alignment);
  c->recordDraw("label", r, text, std::nullopt);
}

void Gui::box(Rect r, const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return;
  const GuiStyle& s = skin().box;
  c->painter().screenRect(r, kBoxFace);
  c->painter().screenText(r, text, static_cast<float>(fontPixels(s)), s.normal.textColor, s.alignment);
  c->recordDraw("box", r, text, std::nullopt);
}

bool Gui::button(Rect r, const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return false;
  const GuiStyle& s = skin().button;
  // The click is taken before drawing so that the record can carry it.
  bool clicked = c->takeClick(r);
  c->painter().screenRect(r, kButtonFace);
  c->painter().screenText(r, text, static_cast<float>(fontPixels(s)), s.normal.textColor, s.alignment);
  c->recordDraw("button", r, text, clicked);
  return clicked;
}

bool Gui::toggle(Rect r, bool value, const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return value;
  const GuiStyle& s = skin().toggle;
  // Flipped before drawing, so the check mark shows the new state in the same pass.
  if (c->takeClick(r)) value = !value;
  // The box shrinks to fit a low rectangle. At its full 14 pixels, the inset of 3 leaves an 8x8
  // mark.
  float box = std::min(kToggleBox, r.height);
  Rect check{r.x, r.y + (r.height - box) * 0.5f, box, box};
  c->painter().screenRect(check, kButtonFace);
  if (value) c->painter().screenRect({check.x + 3, check.y + 3, box - 6, box - 6}, kCheck);
  c->painter().screenText({r.x + box + 4, r.y, std::max(0.0f, r.width - box - 4), r.height}, text,
                          static_cast<float>(fontPixels(s)), s.normal.textColor, TextAlign::MiddleLeft);
  c->recordDraw("toggle", r, text, value);
  return value;
}

// ------------------------------------------------------------------ automatic layout

namespace {
Vec2 labelSize(GuiContext& c, const std::string& text, const GuiStyle& s) { return c.measure(text, fontPixels(s)); }
Vec2 buttonSize(GuiContext& c, const std::string& text, const GuiStyle& s) {
  Vec2 t = c.measure(text, fontPixels(s));
  // Padding goes on both sides: text of 40x12 needs a button of 52x18.
  return {t.x + 2 * kButtonPadX, t.y + 2 * kButtonPadY};
}
}  // namespace

void GuiLayout::beginArea(Rect r) {
  if (GuiContext* c = GuiContext::current()) c->beginGroup(false, &r);
}
void GuiLayout::endArea() {
  if (GuiContext* c = GuiContext::current()) c->endGroup(true);
}
void GuiLayout::beginHorizontal() {
  if (GuiContext* c = GuiContext::current()) c->beginGroup(true, nullptr);
}
void GuiLayout::endHorizontal() {
  // endVertical makes the same call, so either one closes the innermost group unless that is an
  // area.
  if (GuiContext* c = GuiContext::current()) c->endGroup(false);
}
void GuiLayout::beginVertical() {
  if (GuiContext* c = GuiContext::current()) c->beginGroup(false, nullptr);
}
void GuiLayout::endVertical() {
  if (GuiContext* c = GuiContext::current()) c->endGroup(false);
}

void GuiLayout::label(const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return;
  // Measured with the same skin style that Gui::label falls back to, so the rectangle fits the
  // text drawn.
  Gui::label(c->place(labelSize(*c, text, Gui::skin().label)), text);
}

bool GuiLayout::button(const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return false;
  return Gui::button(c->place(buttonSize(*c, text, Gui::skin().button)), text);
}

bool GuiLayout::toggle(bool value, const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return value;
  Vec2 t = labelSize(*c, text, Gui::skin().toggle);
  // The extra 4 matches the distance between box and text in Gui::toggle, and the height never
  // falls below the box.
  return Gui::toggle(c->place({t.x + kToggleBox + 4, std::max(t.y, kToggleBox)}), value, text);
}

void GuiLayout::box(const std::string& text) {
  GuiContext* c = GuiContext::current();
  if (!c) return;
  Gui::box(c->place(buttonSize(*c, text, Gui::skin().box)), text);
}

void GuiLayout::space(float pixels) {
  if (GuiContext* c = GuiContext::current()) c->space(pixels);
}
void GuiLayout::flexibleSpace() {
  if (GuiContext* c = GuiContext::current()) c->flexibleSpace();
}

}  // namespace platform
