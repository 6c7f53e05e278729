/*
 * Records 2D commands, measures text and queues finished lists for the renderer. Storage is
 * recycled on two levels: a list rewinds its count but keeps its command objects, and emptied
 * lists wait in a spare pool for later submissions. A recycled command still holds its former
 * contents, so whatever adds one must set every field its kind uses. The queue and the pool are
 * statics without a lock, so submitting and clearing must not overlap between threads.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <cmath>

#include "platform/data/registry.h"
#include "platform/render/font.h"

namespace platform {

SKIDLINE_ENUM(TextAlign, {{"upperLeft", TextAlign::UpperLeft},
                          {"upperCenter", TextAlign::UpperCenter},
                          {"upperRight", TextAlign::UpperRight},
                          {"middleLeft", TextAlign::MiddleLeft},
                          {"middleCenter", TextAlign::MiddleCenter},
                          {"middleRight", TextAlign::MiddleRight},
                          {"lowerLeft", TextAlign::LowerLeft},
                          {"lowerCenter", TextAlign::LowerCenter},
                          {"lowerRight", TextAlign::LowerRight}});

void DrawList2D::copyFrom(const DrawList2D& other) {
  // Zeroed before other is read, so other must be a different list; copying a list onto itself
  // would empty it.
  used_ = 0;
  for (const DrawCommand& c : other.commands()) next() = c;  // assignment reuses the strings' storage
}

// Hands out the next slot without resetting it. The reference lasts only until the next call,
// since growing the vector may move the commands.
DrawCommand& DrawList2D::next() {
  if (used_ == commands_.size()) commands_.emplace_back();
  return commands_[used_++];
}

void DrawList2D::rect(const Rect& r, const Color& color, std::string_view texture) {
  DrawCommand& c = next();
  c.kind = DrawCommand::Kind::Rect;
  c.rect.rect = r;
  c.rect.color = color;
  c.rect.texture.assign(texture);
  // The slot may have held an image or a turned rectangle before, so these go back to their
  // defaults.
  c.rect.image = {};
  c.rect.angle = 0;
  c.rect.pivot = {0.5f, 0.5f};
}

void DrawList2D::turnedRect(const Rect& r, const Color& color, std::string_view texture, float angle, Vec2 pivot) {
  rect(r, color, texture);
  DrawRect& d = commands_[used_ - 1].rect;
  // A non-finite angle becomes 0, which corners() treats as not turned, so no NaN reaches the
  // corners.
  d.angle = std::isfinite(angle) ? angle : 0;
  d.pivot = pivot;
}

std::array<Vec2, 4> DrawRect::corners() const {
  const float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  std::array<Vec2, 4> c{Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}};
  if (angle == 0) return c;
  const Vec2 p{x0 + pivot.x * rect.width, y0 + pivot.y * rect.height};
  const float a = angle * 0.017453293f, cs = std::cos(a), sn = std::sin(a);
  // Screen y grows downwards: anticlockwise on screen turns +x towards -y.
  for (Vec2& v : c) {
    const float dx = v.x - p.x, dy = v.y - p.y;
    // At 90 degrees about the centre of a 100 × 100 rectangle at the origin, the top left corner
    // has dx = dy = -50 and lands on (0, 100), the bottom left.
    v = {p.x + dx * cs + dy * sn, p.y - dx * sn + dy * cs};
  }
  return c;
}

void DrawList2D::image(const Rect& r, const RenderImage& image, const Color& color) {
  DrawCommand& c = next();
  c.kind = DrawCommand::Kind::Rect;
  c.rect.rect = r;
  c.rect.color = color;
  c.rect.texture.clear();
  c.rect.image = Ref<const RenderImage>(image);
  c.rect.angle = 0;
  c.rect.pivot = {0.5f, 0.5f};
}

void DrawList2D::text(const Rect& r, std::string_view text, float fontSize, const Color& color, TextAlign align, bool wrap) {
  DrawCommand& c = next();
  c.kind = DrawCommand::Kind::Text;
  c.text.rect = r;
  c.text.text.assign(text);
  c.text.fontSize = fontSize;
  c.text.color = color;
  c.text.align = align;
  c.text.wrap = wrap;
}

float lineHeight(float fontSize) {
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(fontSize > 0)) return 0;
  if (Font* f = Font::ui()) return f->lineHeight(fontSize);
  return fontSize * 1.17f;
}

Vec2 measureText(std::string_view text, float fontSize) {
  if (!(fontSize > 0)) return {};
  Font* f = Font::ui();
  if (!f) {
    // No font: an estimate, so layout still works.
    size_t lines = 1 + static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // Counts bytes, so multi-byte UTF-8 text comes out wider. "ab\nabcd" at size 10 has a widest
    // run of 4 and two lines: 24 by 23.4 pixels. The 1.17 matches lineHeight's fallback and must
    // stay in step with it.
    size_t widest = 0, run = 0;
    for (char ch : text) {
      if (ch == '\n')
        run = 0;
      else
        widest = std::max(widest, ++run);
    }
    return {widest * fontSize * 0.6f, lines * fontSize * 1.17f};
  }
  // Line by line in place: measuring a readout every frame allocates nothing.
  float w = 0;
  size_t lines = 0;
  for (size_t start = 0;; ++lines) {
    size_t end = text.find('\n', start);
    w = std::max(w, f->width(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start), fontSize));
    // Leaving here skips the loop's ++lines, hence the + 1 below: empty text measures one line
    // high, and a trailing newline adds an empty line.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {w, static_cast<float>(lines + 1) * f->lineHeight(fontSize)};
}

TextMeasurer textMeasurer() {
  return [](std::string_view text, float fontSize) { return measureText(text, fontSize); };
}

std::vector<DrawList2D>& submittedDrawLists() {
  static std::vector<DrawList2D> lists;
  return lists;
}

namespace {
// Lists emptied by the renderer, kept with their storage for the next frame's copies.
std::vector<DrawList2D>& spareDrawLists() {
  static std::vector<DrawList2D> spare;
  return spare;
}
}  // namespace

// The queue holds a copy, so the caller may clear or refill its list straight away. Empty lists
// are dropped.
void submitDrawList(const DrawList2D& list) {
  if (list.empty()) return;
  auto& lists = submittedDrawLists();
  auto& spare = spareDrawLists();
  if (spare.empty()) {
    lists.push_back(list);
    return;
  }
  lists.push_back(std::move(spare.back()));
  spare.pop_back();
  // copyFrom rewinds the recycled list first, so its leftover commands are overwritten or lie
  // beyond the count.
  lists.back().copyFrom(list);
}

void clearSubmittedDrawLists() {
  auto& lists = submittedDrawLists();
  auto& spare = spareDrawLists();
  // Moving hands the command storage to the pool; the moved-from shells still sit in the queue
  // until it is cleared.
  for (DrawList2D& l : lists) spare.push_back(std::move(l));
  lists.clear();
}

}  // namespace platform
