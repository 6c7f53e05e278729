#include "platform/render/draw_list.h"

#include <algorithm>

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

void DrawList2D::rect(const Rect& r, const Color& color, std::string texture) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Rect;
  c.rect = DrawRect{r, color, std::move(texture), {}};
  commands_.push_back(std::move(c));
}

void DrawList2D::image(const Rect& r, const RenderImage& image, const Color& color) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Rect;
  c.rect = DrawRect{r, color, {}, Ref<const RenderImage>(image)};
  commands_.push_back(std::move(c));
}

void DrawList2D::text(const Rect& r, std::string text, float fontSize, const Color& color, TextAlign align, bool wrap) {
  DrawCommand c;
  c.kind = DrawCommand::Kind::Text;
  c.text = DrawText{r, std::move(text), fontSize, color, align, wrap};
  commands_.push_back(std::move(c));
}

float lineHeight(float fontSize) {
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
    size_t widest = 0, run = 0;
    for (char ch : text) {
      if (ch == '\n')
        run = 0;
      else
        widest = std::max(widest, ++run);
    }
    return {widest * fontSize * 0.6f, lines * fontSize * 1.17f};
  }
  float w = 0;
  auto lines = f->layout(text, fontSize, false, 0);
  for (auto& l : lines) w = std::max(w, l.width);
  return {w, lines.size() * f->lineHeight(fontSize)};
}

TextMeasurer textMeasurer() {
  return [](std::string_view text, float fontSize) { return measureText(text, fontSize); };
}

std::vector<DrawList2D>& submittedDrawLists() {
  static std::vector<DrawList2D> lists;
  return lists;
}

void submitDrawList(const DrawList2D& list) {
  if (!list.empty()) submittedDrawLists().push_back(list);
}

}  // namespace platform
