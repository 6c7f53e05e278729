#include "platform/ui/painter.h"

#include <cmath>

namespace platform {

Vec2 estimateTextSize(const std::string& text, int fontSize) {
  // Counts code points, not bytes, so accented names are not measured wider than they are.
  size_t glyphs = 0;
  for (unsigned char ch : text)
    if ((ch & 0xC0) != 0x80) ++glyphs;
  float size = static_cast<float>(fontSize > 0 ? fontSize : 14);
  return {static_cast<float>(glyphs) * size * 0.55f, size * 1.2f};
}

Rect UiPainter::toScreen(Rect r) const { return canvasToScreen(canvas_, r, screen_); }
float UiPainter::scale() const { return canvasScale(canvas_, screen_); }

void UiPainter::rect(Rect r, Color c, const std::string& sprite) {
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Rect;
  item.rect = toScreen(r);
  item.color = c;
  item.sprite = sprite;
  out_.push_back(std::move(item));
}

void UiPainter::text(Rect r, const std::string& text, int fontSize, Color c, TextAnchor a) {
  if (text.empty()) return;
  float px = std::round(static_cast<float>(fontSize > 0 ? fontSize : 14) * scale());
  if (!(px >= 1)) px = 1;
  if (px > 4096) px = 4096;  // absurd authored sizes must not overflow the conversion
  screenText(toScreen(r), text, static_cast<int>(px), c, a);
}

void UiPainter::screenRect(Rect r, Color c) {
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Rect;
  item.rect = r;
  item.color = c;
  out_.push_back(std::move(item));
}

void UiPainter::screenText(Rect r, const std::string& text, int fontSize, Color c, TextAnchor a) {
  if (text.empty()) return;
  UiDrawItem item;
  item.kind = UiDrawItem::Kind::Text;
  item.rect = r;
  item.color = c;
  item.text = text;
  item.fontSize = fontSize;
  item.alignment = a;
  out_.push_back(std::move(item));
}

}  // namespace platform
