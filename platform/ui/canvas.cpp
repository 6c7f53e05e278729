/*
 * Converts rectangles and points between canvas units and screen pixels with one uniform scale and
 * a centring offset. Both directions take these from the same two helpers, so drawing and pointer
 * hits agree, and a widget without a canvas uses the same arithmetic with the default reference.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/data/registry.h"

namespace platform {

namespace {
constexpr Vec2 kDefaultReference{1280, 720};

float fitScale(Vec2 reference, Vec2 screen) {
  // The negated comparisons also catch NaN. Falling back to 1 keeps the scale positive, which the
  // divisions in the screen-to-canvas conversions depend on.
  if (!(reference.x > 0) || !(reference.y > 0) || !(screen.x > 0) || !(screen.y > 0)) return 1;
  // The smaller ratio fits both axes: 1280x720 on 1920x1200 gives 1.5, leaving 120 pixels of
  // height that the origin splits into 60 above and below.
  float s = std::min(screen.x / reference.x, screen.y / reference.y);
  return std::isfinite(s) && s > 0 ? s : 1;
}

Vec2 fitOrigin(Vec2 reference, Vec2 screen) {
  if (!(screen.x > 0) || !(screen.y > 0)) return {0, 0};
  float s = fitScale(reference, screen);
  return {(screen.x - reference.x * s) * 0.5f, (screen.y - reference.y * s) * 0.5f};
}
}  // namespace

float Canvas::scaleFor(Vec2 screen) const { return fitScale(referenceResolution, screen); }
Vec2 Canvas::originFor(Vec2 screen) const { return fitOrigin(referenceResolution, screen); }

Rect Canvas::toScreen(Rect r, Vec2 screen) const {
  float s = scaleFor(screen);
  Vec2 o = originFor(screen);
  return {o.x + r.x * s, o.y + r.y * s, r.width * s, r.height * s};
}

Vec2 Canvas::toCanvas(Vec2 p, Vec2 screen) const {
  float s = scaleFor(screen);
  Vec2 o = originFor(screen);
  // Undoes toScreen in reverse order: in that example, screen point (960, 600) maps back to (640,
  // 360).
  return {(p.x - o.x) / s, (p.y - o.y) / s};
}

Canvas* Widget::canvas() const { return getComponentInParent<Canvas>(); }

Rect Widget::canvasRect() const {
  Vec3 scale = transform().localScale();
  return {rect.x, rect.y, rect.width * scale.x, rect.height * scale.y};
}

Rect Widget::screenRect(Vec2 screen) const { return canvasToScreen(canvas(), canvasRect(), screen); }

Vec2 Widget::toCanvasPoint(Vec2 p, Vec2 screen) const {
  if (const Canvas* c = canvas()) return c->toCanvas(p, screen);
  float s = fitScale(kDefaultReference, screen);
  Vec2 o = fitOrigin(kDefaultReference, screen);
  return {(p.x - o.x) / s, (p.y - o.y) / s};
}

Rect canvasToScreen(const Canvas* canvas, Rect r, Vec2 screen) {
  if (canvas) return canvas->toScreen(r, screen);
  float s = fitScale(kDefaultReference, screen);
  Vec2 o = fitOrigin(kDefaultReference, screen);
  return {o.x + r.x * s, o.y + r.y * s, r.width * s, r.height * s};
}

float canvasScale(const Canvas* canvas, Vec2 screen) {
  return canvas ? canvas->scaleFor(screen) : fitScale(kDefaultReference, screen);
}

SKIDLINE_REGISTER(Canvas, "Canvas") { r.field("referenceResolution", &Canvas::referenceResolution); }

}  // namespace platform
