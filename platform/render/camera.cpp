/*
 * Picks the cameras that draw and converts points between world, viewport and screen space.
 * Viewport coordinates sit in the middle: the screen functions rescale pixels through the viewport
 * rectangle and the target's size, and the viewport functions apply the lens and the transform's
 * pose. Each direction mirrors its inverse through the same tangent, half-height and aspect, so a
 * change to one must be made in the other. Results are worked out afresh from the fields on each
 * call.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/math/mathf.h"
#include "platform/render/screen.h"

namespace platform {

namespace {
bool drawing(const Camera& c) { return c.isActiveAndEnabled(); }
// Tangent of half the vertical field of view; a field of view that is not a number reads as 60.
float halfFovTan(float fov) { return std::tan((std::isfinite(fov) ? clamp(fov, 0.01f, 179.0f) : 60.0f) * kDeg2Rad * 0.5f); }
}  // namespace

// The tag wins wherever that camera stands in the list, so the loop can't stop at the first camera
// it accepts; that one is only kept as the fallback.
Camera* Camera::main() {
  Engine* e = Engine::currentOrNull();
  if (!e) return nullptr;
  Camera* first = nullptr;
  for (Component* c : e->componentsOfType<Camera>()) {
    auto* cam = static_cast<Camera*>(c);
    if (!e->eligible(*cam, false) || !drawing(*cam)) continue;
    if (cam->compareTag("MainCamera")) return cam;
    if (!first) first = cam;
  }
  return first;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  Engine* e = Engine::currentOrNull();
  if (!e) return out;
  for (Camera* c : e->findObjectsOfType<Camera>())
    if (drawing(*c)) out.push_back(c);
  // The stable sort leaves cameras of equal depth in the order the engine listed them, so
  // overlapping views don't swap.
  std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  return out;
}

void Camera::targetSize(int& w, int& h) const {
  if (RenderImage* t = targetTexture.get()) {
    w = t->width();
    h = t->height();
  } else {
    w = Screen::width();
    h = Screen::height();
  }
}

int Camera::pixelWidth() const {
  int w, h;
  targetSize(w, h);
  // At least one pixel even for an empty viewport, which keeps aspect() from dividing by zero. A
  // width of 0.5 on a 1280 pixel target gives 640.
  return std::max(1, static_cast<int>(std::lround(clamp01(viewport.width) * w)));
}

int Camera::pixelHeight() const {
  int w, h;
  targetSize(w, h);
  return std::max(1, static_cast<int>(std::lround(clamp01(viewport.height) * h)));
}

float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Mat4 Camera::viewMatrix() const { return Mat4::view(transform().position(), transform().rotation()); }

Mat4 Camera::projectionMatrix() const { return projection(aspect(), near, far); }

Mat4 Camera::projection(float aspectRatio, float nearPlane, float farPlane) const {
  if (orthographic) {
    float h = orthographicHalfHeight(), w = h * aspectRatio;
    return Mat4::orthographic(-w, w, -h, h, nearPlane, farPlane);
  }
  return Mat4::perspective(fieldOfView, aspectRatio, nearPlane, farPlane);
}

float Camera::orthographicHalfHeight() const {
  // A negative size counts by its magnitude, zero becomes 0.0001 and a non-finite one 5, so
  // worldToViewportPoint can divide by the result.
  return std::isfinite(orthographicSize) ? std::max(std::fabs(orthographicSize), 1e-4f) : 5.0f;
}

namespace {
// Direction in view space (z = 1) through a viewport point.
Vec3 viewDirection(const Camera& c, float vx, float vy) {
  // Maps 0..1 to -1..1, then scales by the lens. At 60 degrees and an aspect of 16:9 the top right
  // corner (1, 1) gives about (1.026, 0.577, 1).
  float t = halfFovTan(c.fieldOfView);
  return {(2 * vx - 1) * t * c.aspect(), (2 * vy - 1) * t, 1};
}
// Offset in view space of a viewport point on a parallel camera's near plane.
Vec3 orthographicOffset(const Camera& c, float vx, float vy) {
  float h = c.orthographicHalfHeight();
  return {(2 * vx - 1) * h * c.aspect(), (2 * vy - 1) * h, 0};
}
}  // namespace

Ray Camera::viewportPointToRay(Vec3 p) const {
  Quat r = transform().rotation();
  if (orthographic)
    return Ray(transform().position() + r * (orthographicOffset(*this, p.x, p.y) + Vec3{0, 0, near}), r * Vec3::forward());
  // Since d has z = 1, d * near lies exactly on the near plane, where the ray starts. Parallel
  // rays all point forward and differ only in origin.
  Vec3 d = viewDirection(*this, p.x, p.y);
  return Ray(transform().position() + r * (d * near), r * d);
}

Vec3 Camera::viewportToWorldPoint(Vec3 p) const {
  if (orthographic)
    return transform().position() + transform().rotation() * (orthographicOffset(*this, p.x, p.y) + Vec3{0, 0, p.z});
  // p.z is depth along the view axis, not distance along the ray; at depth 0 every viewport point
  // falls on the camera's position.
  return transform().position() + transform().rotation() * (viewDirection(*this, p.x, p.y) * p.z);
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
  Vec3 local = transform().rotation().inverse() * (world - transform().position());
  if (orthographic) {
    float h = orthographicHalfHeight();
    return {(local.x / (h * aspect()) + 1) * 0.5f, (local.y / h + 1) * 0.5f, local.z};
  }
  float t = halfFovTan(fieldOfView);
  float z = local.z;
  // Keeps the divisor off zero for points level with the camera, preserving its sign. Behind the
  // camera the negative divisor mirrors x and y, so callers need the returned z, which is the
  // unaltered depth, to tell.
  float zz = std::fabs(z) > 1e-7f ? z : (z < 0 ? -1e-7f : 1e-7f);
  return {(local.x / (zz * t * aspect()) + 1) * 0.5f, (local.y / (zz * t) + 1) * 0.5f, z};
}

namespace {
// Screen pixels (from the bottom left) to the camera's viewport coordinates and back.
Vec3 screenToViewport(const Camera& c, Vec3 s) {
  int w = Screen::width(), h = Screen::height();
  if (RenderImage* t = c.targetTexture.get()) w = t->width(), h = t->height();
  float vw = std::max(1e-6f, c.viewport.width * w), vh = std::max(1e-6f, c.viewport.height * h);
  // With x = 0.5 and width = 0.5 on an 800 pixel target, pixel 600 becomes (600 - 400) / 400 =
  // 0.5; viewportToScreen takes it back as (0.5 + 0.5 × 0.5) × 800 = 600.
  return {(s.x - c.viewport.x * w) / vw, (s.y - c.viewport.y * h) / vh, s.z};
}
Vec3 viewportToScreen(const Camera& c, Vec3 v) {
  int w = Screen::width(), h = Screen::height();
  if (RenderImage* t = c.targetTexture.get()) w = t->width(), h = t->height();
  return {(c.viewport.x + v.x * c.viewport.width) * w, (c.viewport.y + v.y * c.viewport.height) * h, v.z};
}
}  // namespace

Ray Camera::screenPointToRay(Vec3 p) const { return viewportPointToRay(screenToViewport(*this, p)); }
Vec3 Camera::worldToScreenPoint(Vec3 world) const { return viewportToScreen(*this, worldToViewportPoint(world)); }
Vec3 Camera::screenToWorldPoint(Vec3 p) const { return viewportToWorldPoint(screenToViewport(*this, p)); }

}  // namespace platform
