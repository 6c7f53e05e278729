// The motion blur on the GL renderer, offscreen: a camera driving down a checker corridor keeps the
// centre of the view sharp and smears the edges at speed. Sharpness is measured as high-frequency
// energy (mean squared difference of neighbouring pixels' luminance) in the centre and in the side
// strips. Set SKIDLINE_BLUR_SHOTS=DIR to keep the rest/speed screenshots. Skipped without GL.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "settings/motion_blur_edge.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

constexpr int kWidth = 640, kHeight = 360;

// Drives its object forward at a fixed speed every fixed step.
struct Driver : Component {
  float speed = 0;
  void onFixedStep() override {
    transform().setPosition(transform().position() + transform().forward() * speed * Time::deltaTime());
  }
};

struct Pixels {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  float luminance(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  }
  // Mean squared luminance step to the right and downwards neighbours over [x0, x1) x [y0, y1).
  double energy(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    long n = 0;
    for (int y = y0; y < y1 - 1; ++y)
      for (int x = x0; x < x1 - 1; ++x) {
        float l = luminance(x, y), dx = luminance(x + 1, y) - l, dy = luminance(x, y + 1) - l;
        sum += dx * dx + dy * dy;
        ++n;
      }
    return n ? sum / n : 0;
  }
  // Inside the sharp radius (0.2 of the height across: 36 px from the centre).
  double centreEnergy() const { return energy(width / 2 - 24, height / 2 - 24, width / 2 + 24, height / 2 + 24); }
  // Well beyond the full-strength radius (90 px from the centre): the left and right strips.
  double borderEnergy() const { return (energy(0, 0, 100, height) + energy(width - 100, 0, width, height)) / 2; }
};

struct Corridor : ::testing::Test {
  test::TestEngine t{0.02};  // one fixed step per frame
  RenderSystem* renderer = nullptr;
  MotionBlurEdge* blur = nullptr;
  Driver* driver = nullptr;

  void SetUp() override {
    QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
    RunOptions options;
    options.headless = true;
    options.render = true;
    options.assetsDir = "/nonexistent";
    options.width = kWidth;
    options.height = kHeight;
    setupEngine(t.engine, options);
    renderer = t.engine.system<RenderSystem>();
    if (!renderer || !renderer->hasGpu()) GTEST_SKIP() << "no GL context here";
    build();
  }
  void TearDown() override { QualitySettings::setLevels(QualitySettings::builtInLevels(), 3); }

  MeshRenderer& add(const char* mesh, Vec3 position, Vec3 scale, float textureScale) {
    Object& o = t.engine.createObject(mesh);
    o.transform().setPosition(position);
    o.transform().setLocalScale(scale);
    o.addComponent<MeshFilter>().mesh = Mesh::primitive(mesh);
    auto& r = o.addComponent<MeshRenderer>();
    r.texture = "checker";
    r.material.setFloat("_TextureScale", textureScale);
    return r;
  }
  void build() {
    // A 10 m wide checker corridor, 6 m high walls, closed by a checker wall far ahead.
    for (int i = 0; i < 20; ++i) {
      float z = i * 10.0f;
      add("plane", {0, 0, z}, {1, 1, 1}, 2);
      add("box", {-5, 3, z}, {0.2f, 6, 10}, 1);
      add("box", {5, 3, z}, {0.2f, 6, 10}, 1);
    }
    add("box", {0, 3, 150}, {10, 6, 0.2f}, 4);
    Object& sun = t.engine.createObject("Sun");
    sun.transform().setEulerAngles({50, 30, 0});
    sun.addComponent<Light>().kind = LightKind::Directional;

    Object& cam = t.engine.createObject("Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 2, 0});
    cam.addComponent<Camera>();
    driver = &cam.addComponent<Driver>();
    blur = &cam.addComponent<MotionBlurEdge>();
    blur->lastPos = cam.transform().position();  // no start-up jump from the origin
  }
  Pixels frame(const char* shotName) {
    Pixels p;
    EXPECT_TRUE(renderer->readPixels(p.rgba, p.width, p.height));
    if (const char* dir = std::getenv("SKIDLINE_BLUR_SHOTS"))
      renderer->captureScreenshot(std::string(dir) + "/" + shotName + ".png");
    return p;
  }
};

TEST_F(Corridor, AtSpeedTheEdgesSmearAndTheCentreStaysSharp) {
  driver->speed = 0;
  t.step(3);
  EXPECT_EQ(blur->speedFactor, 0);
  Pixels rest = frame("motion_blur_rest");

  driver->speed = 60;
  t.step(15);  // the history settles within a few frames at a 0.2 share of the new frame
  EXPECT_NEAR(blur->speedFactor, 1, 1e-4f);
  Pixels fast = frame("motion_blur_60ms");
  ASSERT_EQ(fast.width, kWidth);

  double centreRest = rest.centreEnergy(), centreFast = fast.centreEnergy();
  double borderRest = rest.borderEnergy(), borderFast = fast.borderEnergy();
  std::printf(
      "high-frequency energy (mean squared luminance step): centre rest %.1f, 60 m/s %.1f; "
      "border rest %.1f, 60 m/s %.1f\n",
      centreRest, centreFast, borderRest, borderFast);
  EXPECT_GT(borderRest, 20) << "the corridor's edges are sharp at rest";
  EXPECT_LT(borderFast, borderRest * 0.5) << "the edges smear at speed";
  EXPECT_GT(centreFast, centreRest * 0.6) << "the centre stays sharp";

  // The smear is the effect's: without it the same drive renders sharp edges.
  blur->setEnabled(false);
  t.step(2);
  double borderPlain = frame("motion_blur_60ms_off").borderEnergy();
  std::printf("border at 60 m/s without the effect %.1f\n", borderPlain);
  EXPECT_GT(borderPlain, borderRest * 0.7);
}

TEST_F(Corridor, DebugViewShowsTheRadialWeight) {
  blur->debugView = true;
  t.step(2);
  Pixels p = frame("motion_blur_debug");
  EXPECT_LT(p.luminance(kWidth / 2, kHeight / 2), 2) << "no weight inside the sharp radius";
  EXPECT_GT(p.luminance(5, 5), 253) << "full weight in the corners";
  float halfway = p.luminance(kWidth / 2 + 63, kHeight / 2);  // midway between 36 px and 90 px
  EXPECT_NEAR(halfway, 127.5f, 8);
}

}  // namespace
