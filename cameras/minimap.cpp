/*
 * Sets up a parallel camera that renders into image_ and, in each late frame, moves it above the
 * target. draw() paints that image and projects world positions through the same camera, so the
 * markers line up with the ground beneath them. Pickups are gathered by tag at the start and again
 * once refreshTime has passed; in between, the stored references are checked for being alive and
 * active before use.
 */
#include "cameras/minimap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/render/camera.h"
#include "platform/ui/painter.h"

using namespace platform;

namespace {
constexpr Color kFrame{0.04f, 0.06f, 0.12f, 0.85f};
constexpr Color kPlayer{1.0f, 0.62f, 0.12f, 1};
constexpr Color kPlayerEdge{1, 1, 1, 1};
constexpr Color kRival{0.95f, 0.25f, 0.25f, 1};
constexpr Color kPickup{1.0f, 0.85f, 0.2f, 1};
constexpr Color kFinish{1, 1, 1, 1};

// NaN, infinite and too small values all give the fallback: a span of 0.5 with lo 1 becomes 180.
float usable(float v, float fallback, float lo) { return std::isfinite(v) && v >= lo ? v : fallback; }
}  // namespace

void Minimap::onStart() {
  int size = std::clamp(resolution, 16, 1024);
  image_.setSize(size, size);
  image_.setDepthBits(24);
  if (Camera* cam = mapCamera.get()) {
    cam->targetTexture = &image_;
    cam->orthographic = true;
    // Half the span, as the size counts from the middle of the view: 180 metres give 90.
    cam->orthographicSize = usable(span, 180, 1) * 0.5f;
    cam->near = 1;
    // Twice the camera's height, so from 150 up the view still reaches ground 150 metres below the
    // target.
    cam->far = usable(height, 150, 2) * 2;
  }
  findPickups();
  onLateFrame();
}

void Minimap::findPickups() {
  pickups_.clear();
  sinceRefresh_ = 0;
  if (pickupTag.empty()) return;
  for (Object* o : engine().findObjectsWithTag(pickupTag)) pickups_.emplace_back(o->transform());
}

void Minimap::onLateFrame() {
  // Unscaled time keeps the search for pickups going while the game's time is slowed or stopped.
  sinceRefresh_ += Time::unscaledDeltaTime();
  if (sinceRefresh_ >= refreshTime) findPickups();
  Camera* cam = mapCamera.get();
  Transform* t = target.get();
  if (!cam || !t) return;
  // Straight down, turned with the car's heading so that ahead is up on the map.
  Vec3 f = t->forward();
  // Yaw counts from +z towards +x, so a car facing +x gives 90 degrees. A car pointing almost
  // straight up or down has no usable heading and gets 0.
  float yaw = (f.x * f.x + f.z * f.z) > 1e-6f ? std::atan2(f.x, f.z) * 57.29578f : 0.0f;
  cam->transform().setPositionAndRotation(t->position() + Vec3{0, usable(height, 150, 2), 0}, Quat::euler(90, yaw, 0));
}

size_t Minimap::pickupCount() const {
  size_t n = 0;
  for (const auto& pick : pickups_)
    if (Transform* t = pick.get(); t && t->gameObject().activeInHierarchy()) ++n;
  return n;
}

Vec2 Minimap::mapPoint(Vec3 world) const {
  Camera* cam = mapCamera.get();
  if (!cam) return {-1, -1};
  Vec3 v = cam->worldToViewportPoint(world);
  // Viewport y grows upwards and map y downwards: 0.9 becomes 0.1.
  return {v.x, 1 - v.y};
}

void Minimap::draw(UiPainter& p, bool) const {
  Rect r = canvasRect();
  const float edge = 3;
  p.rect({r.x - edge, r.y - edge, r.width + 2 * edge, r.height + 2 * edge}, kFrame);
  p.image(r, image_);
  auto mark = [&](Vec2 at, float size, Color c, bool keepOnEdge, const std::string& sprite = {}) {
    // The clamp below would let NaN through, so such points are dropped even for markers kept on
    // the edge.
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return;
    bool inside = at.x >= 0 && at.x <= 1 && at.y >= 0 && at.y <= 1;
    if (!inside && !keepOnEdge) return;
    at.x = std::clamp(at.x, 0.0f, 1.0f), at.y = std::clamp(at.y, 0.0f, 1.0f);
    float x = r.x + at.x * r.width, y = r.y + at.y * r.height;
    p.rect({x - size / 2, y - size / 2, size, size}, c, sprite);
  };
  for (const auto& pick : pickups_)
    if (Transform* t = pick.get(); t && t->gameObject().activeInHierarchy()) mark(mapPoint(t->position()), 6, kPickup, false);
  if (Transform* t = finish.get()) mark(mapPoint(t->position()), 14, kFinish, true, "checker");
  for (const auto& rival : rivals)
    if (Transform* t = rival.get(); t && t->gameObject().activeInHierarchy()) mark(mapPoint(t->position()), 10, kRival, true);
  if (Transform* t = target.get()) {
    // An arrow: a body with a nose ahead of it (up, as the map turns with the car).
    Vec2 at = mapPoint(t->position());
    // Drawn largest first: the 10-wide body over the 14-wide one leaves a border of 2 all round.
    mark(at, 14, kPlayerEdge, true);
    mark(at, 10, kPlayer, true);
    // mark() takes fractions of the map, so the 9 units are divided by its height: 0.05 on a map
    // 180 high.
    mark({at.x, at.y - 9 / std::max(r.height, 1.0f)}, 6, kPlayerEdge, true);
  }
}

SKIDLINE_REGISTER(Minimap, "Minimap") {
  r.field("rect", &Minimap::rect);
  r.field("target", &Minimap::target);
  r.field("mapCamera", &Minimap::mapCamera);
  r.field("rivals", &Minimap::rivals);
  r.field("finish", &Minimap::finish);
  r.field("pickupTag", &Minimap::pickupTag);
  r.field("span", &Minimap::span);
  r.field("height", &Minimap::height);
  r.field("resolution", &Minimap::resolution);
  r.field("refreshTime", &Minimap::refreshTime);
}
