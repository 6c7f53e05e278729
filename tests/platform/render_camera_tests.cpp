// Camera maths: matrices, viewport and screen rays, world-to-screen, and which camera is main.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

// Checks camera geometry against values worked out by hand: the matrices on their own first, then
// a camera component on a 1280x720 screen, then which of several cameras is picked and in what
// order they are listed. The fixture gives its tests a fresh engine with one unrotated camera at
// (1, 2, 3), so expected rays and depths are offsets from that point. Vectors are compared per
// component with a tolerance, since the results come out of float trigonometry and matrix
// inverses.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

TEST(RenderMatrix, PerspectiveMapsNearAndFarToDepthRange) {
  Mat4 p = Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000);
  // transformPoint divides by w, so depth comes out in GL's clip range, -1 on the near plane and 1
  // on the far one.
  EXPECT_NEAR(p.transformPoint({0, 0, 0.3f}).z, -1, 1e-4f);
  EXPECT_NEAR(p.transformPoint({0, 0, 1000}).z, 1, 1e-4f);
  // Half the vertical field of view reaches the top edge.
  float y = std::tan(30 * 3.14159265f / 180) * 10;
  EXPECT_NEAR(p.transformPoint({0, y, 10}).y, 1, 1e-4f);
}

TEST(RenderMatrix, DegenerateArgumentsStayFinite) {
  // A zero angle, aspect and depth range would divide by zero, and a NaN angle would spread
  // through the matrix, if used as given. The middle set has an oversized angle, a negative aspect
  // and far in front of near.
  for (Mat4 p : {Mat4::perspective(0, 0, 0, 0), Mat4::perspective(500, -1, 5, 1), Mat4::perspective(NAN, 1, 1, 2)})
    for (float v : p.m) EXPECT_TRUE(std::isfinite(v));
  // With x flattened to 0 no true inverse exists, so the test asks for finite numbers and not for
  // a particular matrix.
  Mat4 singular = Mat4::scaling({0, 1, 1});
  for (float v : singular.inverse().m) EXPECT_TRUE(std::isfinite(v));
}

TEST(RenderMatrix, InverseUndoesTrs) {
  // The scale differs per axis, so a shortcut that merely transposes the rotation part would not
  // pass as the inverse.
  Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 0.5f, 3});
  Mat4 id = m * m.inverse();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(id.at(r, c), r == c ? 1.0f : 0.0f, 1e-4f);
}

TEST(RenderMatrix, ViewPutsTheCameraAtTheOriginLookingAlongZ) {
  Quat r = Quat::euler(0, 90, 0);  // looking along +x
  Mat4 v = Mat4::view({5, 1, 0}, r);
  expectNear(v.transformPoint({5, 1, 0}), {0, 0, 0});
  // (15, 1, 0) is 10 units ahead of an eye at (5, 1, 0) looking along +x, so it lands at z = +10:
  // view space looks along positive z here, not along negative z as is common in GL.
  expectNear(v.transformPoint({15, 1, 0}), {0, 0, 10});
}

struct CameraFixture : ::testing::Test {
  test::TestEngine t;
  Camera* cam = nullptr;
  void SetUp() override {
    // The screen size is static state, so it is set before each test instead of relying on what an
    // earlier one left.
    Screen::setSize(1280, 720);
    Object& o = t.engine.createObject("Cam");
    o.transform().setPosition({1, 2, 3});
    cam = &o.addComponent<Camera>();
  }
};

TEST_F(CameraFixture, CentreRayLooksForwardFromTheNearPlane) {
  Ray ray = cam->viewportPointToRay({0.5f, 0.5f, 0});
  expectNear(ray.direction, {0, 0, 1});
  expectNear(ray.origin, {1, 2, 3 + cam->near});
}

TEST_F(CameraFixture, ViewportCornersSpanTheFieldOfView) {
  Ray top = cam->viewportPointToRay({0.5f, 1, 0});
  float angle = std::atan2(top.direction.y, top.direction.z) * 180 / 3.14159265f;
  EXPECT_NEAR(angle, cam->fieldOfView / 2, 1e-3f);
  Ray right = cam->viewportPointToRay({1, 0.5f, 0});
  // x / z is the slope to the right edge: tan 30° × 1280 / 720, about 0.577 × 1.778 = 1.026. The
  // 30 is half of a 60 degree field of view, so this line depends on the camera's default angle,
  // unlike the check above.
  EXPECT_NEAR(right.direction.x / right.direction.z, std::tan(30 * 3.14159265f / 180) * 1280.0f / 720.0f, 1e-3f);
}

TEST_F(CameraFixture, WorldToScreenAndBackRoundTrip) {
  cam->transform().setEulerAngles({15, 40, 0});
  // The viewport covers 640x360 pixels starting at (320, 360). If just one direction of the
  // conversion applied that offset or scale, the round trip would miss the starting point.
  cam->viewport = {0.25f, 0.5f, 0.5f, 0.5f};
  for (Vec3 w : {Vec3{3, 1, 12}, Vec3{-4, 5, 20}, Vec3{1, 2, 4}}) {
    Vec3 s = cam->worldToScreenPoint(w);
    expectNear(cam->screenToWorldPoint(s), w, 2e-3f);
    Ray r = cam->screenPointToRay(s);
    Vec3 toPoint = (w - r.origin).normalized();
    expectNear(r.direction, toPoint, 1e-3f);
  }
}

TEST_F(CameraFixture, PixelSizeFollowsViewportAndTarget) {
  cam->viewport = {0, 0, 0.5f, 0.25f};
  EXPECT_EQ(cam->pixelWidth(), 640);
  EXPECT_EQ(cam->pixelHeight(), 180);
  RenderImage target(200, 100);
  // A target texture replaces the screen as the base of the viewport fractions: 200 × 0.5 = 100
  // and 100 × 0.25 = 25, which makes the aspect 100 / 25 = 4.
  cam->targetTexture = &target;
  EXPECT_EQ(cam->pixelWidth(), 100);
  EXPECT_EQ(cam->pixelHeight(), 25);
  EXPECT_FLOAT_EQ(cam->aspect(), 4.0f);
}

TEST_F(CameraFixture, AParallelCameraMapsMetresLinearlyAndMatchesItsProjection) {
  // Looking straight down over a 20 m tall view; the image is twice as wide as tall.
  cam->orthographic = true;
  // This is half the view's height, so around the camera at (1, 2, 3) the image spans x from -19
  // to 21 and z from -7 to 13.
  cam->orthographicSize = 10;
  RenderImage target(400, 200);
  cam->targetTexture = &target;
  cam->transform().setEulerAngles({90, 0, 0});
  // Looking along -y, depth is the drop in height: 2 - (-50) = 52. The next point is 20 m right
  // and 10 m up the image, its top right corner, at depth 2 - (-9) = 11.
  expectNear(cam->worldToViewportPoint({1, -50, 3}), {0.5f, 0.5f, 52});
  expectNear(cam->worldToViewportPoint({21, -9, 13}), {1, 1, 11});  // +x right, +z up the image
  Mat4 viewProj = cam->projectionMatrix() * cam->viewMatrix();
  for (Vec3 w : {Vec3{-7, -3, 9}, Vec3{5, -20, -4}}) {
    Vec3 v = cam->worldToViewportPoint(w);
    Vec4 clip = viewProj * Vec4(w.x, w.y, w.z, 1);
    // Clip coordinates run from -1 to 1 and viewport ones from 0 to 1, hence (clip + 1) / 2. A
    // change to just the matrix or just the point conversion shows up here.
    EXPECT_NEAR(v.x, (clip.x / clip.w + 1) / 2, 1e-4f);
    EXPECT_NEAR(v.y, (clip.y / clip.w + 1) / 2, 1e-4f);
    expectNear(cam->viewportToWorldPoint(v), w, 1e-3f);
    Ray r = cam->viewportPointToRay(v);
    // Parallel rays share one direction and differ in their origin, which therefore has to carry
    // the point's x and z.
    expectNear(r.direction, {0, -1, 0});
    EXPECT_NEAR(r.origin.x, w.x, 1e-3f);
    EXPECT_NEAR(r.origin.z, w.z, 1e-3f);
  }
  cam->orthographicSize = std::nanf("");  // unusable sizes fall back instead of giving NaN
  EXPECT_TRUE(std::isfinite(cam->worldToViewportPoint({3, 0, 3}).x));
}

TEST_F(CameraFixture, PointsBehindTheCameraHaveNegativeDepth) {
  EXPECT_LT(cam->worldToViewportPoint({1, 2, -10}).z, 0);
  EXPECT_GT(cam->worldToViewportPoint({1, 2, 10}).z, 0);
}

TEST(CameraMain, PrefersTheEnabledMainCameraTag) {
  test::TestEngine t;
  EXPECT_EQ(Camera::main(), nullptr);
  auto& first = t.engine.createObject("First").addComponent<Camera>();
  auto& tagged = t.engine.createObject("Tagged").addComponent<Camera>();
  // Neither camera carries the tag yet, so the one created first is the fallback.
  EXPECT_EQ(Camera::main(), &first);
  tagged.gameObject().setTag("MainCamera");
  EXPECT_EQ(Camera::main(), &tagged);
  tagged.setEnabled(false);
  EXPECT_EQ(Camera::main(), &first);
  // Switching off the object counts the same as switching off the component, which leaves no
  // candidate at all.
  first.gameObject().setActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(CameraMain, AllCamerasAreSortedByDepth) {
  test::TestEngine t;
  auto& a = t.engine.createObject("A").addComponent<Camera>();
  auto& b = t.engine.createObject("B").addComponent<Camera>();
  auto& c = t.engine.createObject("C").addComponent<Camera>();
  // Depths 2, -1, 2 sort upwards to b, a, c. The tie between a and c is what calls for a stable
  // sort or an explicit tie-break.
  a.depth = 2;
  b.depth = -1;
  c.depth = 2;
  auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], &b);
  EXPECT_EQ(all[1], &a);  // equal depths keep creation order
  EXPECT_EQ(all[2], &c);
}

}  // namespace
