#pragma once
// Cameras: each enabled camera renders the scene into its viewport, lowest depth first, then runs
// the post-processing components on its object. Viewport rectangles and viewport points are in
// 0..1 from the bottom left; screen points are pixels from the bottom left; z is the distance
// in front of the camera in metres.
#include <vector>

#include "platform/core/component.h"
#include "platform/math/ray.h"
#include "platform/render/matrix.h"
#include "platform/render/render_image.h"

namespace platform {

enum class CameraClear { Sky, Color, Depth, Nothing };

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  // A parallel projection (maps, overhead views): orthographicSize is half the view's height in
  // metres and the field of view is not used.
  bool orthographic = false;
  float orthographicSize = 5;  // m
  float near = 0.3f;           // m, near clip plane
  float far = 1000;            // m, far clip plane
  float depth = 0;             // draw order: lower first, no unit
  Rect viewport{0, 0, 1, 1};
  Color clearColor{0.19f, 0.30f, 0.47f, 1};
  CameraClear clearFlags = CameraClear::Sky;  // sky gradient, flat clear colour, depth only or nothing
  int cullingMask = -1;                       // layers this camera draws
  Ref<RenderImage> targetTexture;             // draws into this image instead of the screen when set

  // The enabled camera tagged "MainCamera", else the first enabled camera; null when there is none.
  static Camera* main();
  // Enabled cameras in the open scenes, lowest depth first (creation order among equals).
  static std::vector<Camera*> allCameras();

  // Size of the camera's viewport in pixels of its target (the screen unless targetTexture is set).
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  Ray viewportPointToRay(Vec3 viewportPoint) const;
  Ray screenPointToRay(Vec3 screenPoint) const;
  Vec3 worldToScreenPoint(Vec3 world) const;
  Vec3 worldToViewportPoint(Vec3 world) const;
  Vec3 viewportToWorldPoint(Vec3 viewportPoint) const;
  Vec3 screenToWorldPoint(Vec3 screenPoint) const;

  Mat4 viewMatrix() const;
  Mat4 projectionMatrix() const;
  // The projection for a given aspect and clip planes (the renderer clamps the planes first).
  Mat4 projection(float aspectRatio, float nearPlane, float farPlane) const;
  // orthographicSize made usable: positive and finite.
  float orthographicHalfHeight() const;

 private:
  void targetSize(int& w, int& h) const;
};

}  // namespace platform
