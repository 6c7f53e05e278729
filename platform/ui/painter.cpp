/*
 * Paints widgets and immediate-mode GUI text into one 2D draw list. Calls in canvas units pass
 * through toScreen, so they depend on the canvas last given to setCanvas; screenRect and
 * screenText take pixels as they are.
 */
#include "platform/ui/painter.h"

#include <cmath>

namespace platform {

namespace {
constexpr float kDefaultFontSize = 14;
constexpr float kLargestFontSize = 4096;  // absurd authored sizes stay drawable
}  // namespace

Rect UiPainter::toScreen(Rect r) const { return canvasToScreen(canvas_, r, screen_); }
float UiPainter::scale() const { return canvasScale(canvas_, screen_); }

void UiPainter::rect(Rect r, Color c, const std::string& sprite) { out_.rect(toScreen(r), c, sprite); }
void UiPainter::turnedRect(Rect r, Color c, const std::string& sprite, float angle, Vec2 pivot) {
  out_.turnedRect(toScreen(r), c, sprite, angle, pivot);
}

void UiPainter::image(Rect r, const RenderImage& image, Color c) { out_.image(toScreen(r), image, c); }

void UiPainter::text(Rect r, const std::string& text, int fontSize, Color c, TextAlign a) {
  // The default size is scaled too: size 0 on a canvas at scale 2 draws at 28 px.
  float size = (fontSize > 0 ? static_cast<float>(fontSize) : kDefaultFontSize) * scale();
  screenText(toScreen(r), text, size, c, a);
}

void UiPainter::screenRect(Rect r, Color c) { out_.rect(r, c); }

void UiPainter::screenText(Rect r, const std::string& text, float fontSize, Color c, TextAlign a) {
  if (text.empty()) return;
  // Written as a negation so that NaN, which fails every comparison, also becomes 1.
  if (!(fontSize >= 1)) fontSize = 1;
  if (fontSize > kLargestFontSize) fontSize = kLargestFontSize;
  out_.text(r, text, fontSize, c, a);
}

}  // namespace platform
