// The GL renderer offscreen: the test scene's pixels, render scale from quality levels, instancing,
// post-processing chains, full-screen passes and screenshots. Skipped where no GL context can be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/render/gl_context.h"
#include "platform/render/material.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "tests/support/render_test_scene.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

// Renders frames offscreen and judges them by pixels read back and by the draw calls, lights and
// instances reported for the last frame. The fixture sets up an engine with a GPU renderer; a
// scene test then builds objects, steps the engine and looks at the result, so a step has to come
// between a change and its check. Quality levels are static and shared, so the fixture resets them
// before and after. Pixel rows count from the top, while screen points count from the bottom. The
// last test runs without a GPU and checks the numbers alone.
struct Pixels {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  // Rows are packed at four bytes a pixel, so x must stay below width and y below height. Widening
  // y first keeps the product out of int range trouble.
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

struct GlScene : ::testing::Test {
  test::TestEngine t;
  RenderSystem* renderer = nullptr;
  test::RenderTestScene scene;

  void SetUp() override {
    // Set before the engine so that setup starts from level 3, whatever the test before left
    // behind.
    QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
    // The second flag asks for the GPU renderer; the null renderer test passes false there.
    setupEngine(t.engine, test::renderRunOptions(true, true));
    renderer = t.engine.system<RenderSystem>();
    // A skip in SetUp keeps the test body from running, so the bodies can use renderer without
    // checking it. TearDown still runs.
    if (!renderer || !renderer->hasGpu()) GTEST_SKIP() << "no GL context here";
  }
  void TearDown() override { QualitySettings::setLevels(QualitySettings::builtInLevels(), 3); }
  Pixels read() {
    Pixels p;
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and this function
    // has to return one.
    EXPECT_TRUE(renderer->readPixels(p.rgba, p.width, p.height));
    return p;
  }
};

TEST_F(GlScene, SkyAboveGroundBelowAndTextInTheLabel) {
  scene = test::buildRenderTestScene(t.engine);
  t.step(2);
  Pixels p = read();
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  // Sky: blue dominates along the top rows (away from the label).
  for (int x : {700, 900, 1200}) {
    const uint8_t* s = p.at(x, 10);
    EXPECT_GT(s[2], s[0] + 40) << "sky at x " << x;
  }
  // Ground: the checker's dark and light cells along the bottom rows, not sky blue.
  std::vector<int> sums;
  // Every eighth pixel gives 160 samples across the row.
  for (int x = 0; x < 1280; x += 8) {
    const uint8_t* g = p.at(x, 700);
    EXPECT_FALSE(g[2] > g[0] + 40) << "sky blue on the ground at x " << x;
    sums.push_back(g[0] + g[1] + g[2]);
  }
  auto [lo, hi] = std::minmax_element(sums.begin(), sums.end());
  EXPECT_GT(*hi - *lo, 150) << "the cells differ clearly";
  int dark = 0, light = 0;
  // The split lies halfway between the extremes: with sums from 150 to 450 it is 300. Asking for
  // more than 20 of the 160 samples on either side keeps a few stray pixels from passing as a
  // checker.
  for (int v : sums) (v < (*lo + *hi) / 2 ? dark : light)++;
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);
  // Text: yellow pixels inside the label's rectangle, none just outside it.
  auto yellow = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* c = p.at(x, y);
        // Full-strength text is about (255, 230, 0), so the thresholds still count pixels that are
        // slightly blended at a glyph's edge.
        if (c[0] > 230 && c[1] > 195 && c[2] < 40) ++n;  // the label's (1, 0.9, 0), brighter than any lit box
      }
    return n;
  };
  Rect r = scene.label->rect;  // the canvas matches the 1280x720 screen one to one
  EXPECT_GT(yellow(int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height)), 500);
  EXPECT_EQ(yellow(int(r.x + r.width), int(r.y), 1280, int(r.y + r.height)), 0);
  EXPECT_EQ(yellow(0, int(r.y + r.height), 1280, 720), 0);
}

TEST_F(GlScene, AQualityChangeSetsTheNextFramesRenderSize) {
  scene = test::buildRenderTestScene(t.engine);
  t.step();
  EXPECT_EQ(renderer->lastFrame().renderWidth, 1280);
  QualitySettings::setQualityLevel(0);  // "Very Low": half resolution, no shadows
  t.step();
  EXPECT_EQ(renderer->lastFrame().renderWidth, 640);
  EXPECT_EQ(renderer->lastFrame().renderHeight, 360);
  EXPECT_FALSE(renderer->lastFrame().shadows);
  EXPECT_EQ(read().width, 1280) << "the screen image keeps its size";
  QualitySettings::setQualityLevel(5);
  t.step();
  EXPECT_EQ(renderer->lastFrame().renderWidth, 1280);
  EXPECT_TRUE(renderer->lastFrame().shadows);
}

TEST_F(GlScene, IdenticalBoxesDrawAsOneInstancedCall) {
  // 200 boxes and 8 point lights: many more boxes than draw calls, and more lights than the lowest
  // level allows.
  scene = test::buildRenderTestScene(t.engine, 200, 8);
  for (size_t i = 0; i < scene.boxes.size(); ++i)  // colours differ per instance; still one batch
    scene.boxes[i]->getComponent<MeshRenderer>()->color = Color(i / 200.0f, 0.5f, 0.5f, 1);
  QualitySettings::setQualityLevel(0);  // no shadow pass
  t.step();
  const FrameStats& s = renderer->lastFrame();
  EXPECT_EQ(s.sceneDrawCalls, 3) << "sky, ground, boxes";
  EXPECT_EQ(s.lights, 2) << "Very Low allows two point lights";
  QualitySettings::setQualityLevel(3);
  t.step();
  EXPECT_EQ(renderer->lastFrame().sceneDrawCalls, 5) << "plus the shadow pass for ground and boxes";
  EXPECT_EQ(renderer->lastFrame().lights, 8);
  // A different texture is a different batch (the shadow pass only cares about the mesh).
  scene.boxes[7]->getComponent<MeshRenderer>()->texture = "asphalt";  // the box in front of the camera
  t.step();
  // One more than the 5 before: the box with its own texture leaves the shared scene batch, while
  // its shadow stays in the common shadow call.
  EXPECT_EQ(renderer->lastFrame().sceneDrawCalls, 6);
}

TEST_F(GlScene, CulledAndDisabledRenderersAreNotDrawn) {
  scene = test::buildRenderTestScene(t.engine, 3);
  Object& behind = t.engine.createObject("Behind");
  behind.transform().setPosition({0, 1, -40});
  behind.addComponent<MeshFilter>().mesh = Mesh::primitive("sphere");
  // The sphere's component is enabled and its object active, so only culling can make isVisible
  // false.
  auto& hidden = behind.addComponent<MeshRenderer>();
  t.step();
  EXPECT_FALSE(hidden.isVisible());
  EXPECT_TRUE(scene.boxes[0]->getComponent<MeshRenderer>()->isVisible());
  int before = renderer->lastFrame().instances;
  // One box goes out through its component and the other through its object; both routes have to
  // lower the instance count by one.
  scene.boxes[0]->getComponent<MeshRenderer>()->setEnabled(false);
  scene.boxes[1]->setActive(false);
  t.step();
  EXPECT_EQ(renderer->lastFrame().instances, before - 2);
}

// Post-processing: each pass tints by a constant; the order of the chain shows in the result.
class ScalePass : public Component {
 public:
  float factor = 1;
  // The shader is looked up when the component is constructed, so Test/Scale has to be registered
  // by then. kScaleShader below does that during static initialisation, before any test runs.
  Material material{Shader::find("Test/Scale")};
  bool wantsPostProcess() const override { return true; }
  void onPostProcess(RenderImage& source, RenderImage& destination) override {
    // Sent on each call, so a factor changed between two steps applies from the next frame.
    material.setFloat("_Factor", factor);
    Graphics::blit(source, destination, &material);
  }
};
// Joins the chain but keeps the inherited onPostProcess, so the base version has to copy source to
// destination or the passes after it would lose the image.
class PassThrough : public Component {
 public:
  bool wantsPostProcess() const override { return true; }
};

// The bool exists to run Shader::add before main. The source declares neither uv nor fragColor and
// relies on the shader system to supply them. Alpha is fixed at 1, so scaling touches the colour
// alone.
const bool kScaleShader = Shader::add({"Test/Scale",
                                       "uniform sampler2D _MainTex; uniform float _Factor;\nvoid main() { fragColor = "
                                       "vec4(texture(_MainTex, uv).rgb * _Factor, 1.0); }",
                                       {}});

TEST_F(GlScene, PostProcessChainsRunInOrderOnTheirCamera) {
  ASSERT_TRUE(kScaleShader);
  scene = test::buildRenderTestScene(t.engine, 0);
  // The label and button are hidden so that the sampled pixel is bare sky in each of the
  // comparisons.
  scene.label->gameObject().setActive(false);
  scene.button->gameObject().setActive(false);
  t.step();
  int plain = read().at(900, 10)[2];
  auto& half = scene.camera->gameObject().addComponent<ScalePass>();
  half.factor = 0.5f;
  scene.camera->gameObject().addComponent<PassThrough>();  // the default passes the image on
  t.step();
  EXPECT_NEAR(read().at(900, 10)[2], plain * 0.5f, 3);
  auto& dbl = scene.camera->gameObject().addComponent<ScalePass>();
  dbl.factor = 1.5f;
  t.step();
  // Take a plain value of 200: halving gives 100 and then × 1.5 gives 150. In the other order 300
  // would be cut to 255 in an image that clamps, and end near 128, so a bright enough sky also
  // reveals a swapped chain.
  EXPECT_NEAR(read().at(900, 10)[2], std::min(255.0f, plain * 0.75f), 3);
  half.setEnabled(false);
  t.step();
  // With the first pass off, the 1.5 acts alone and the screen's 8-bit limit caps the result: 200
  // would become 300 and read back as 255.
  EXPECT_NEAR(read().at(900, 10)[2], std::min(255, int(plain * 1.5f)), 3);
}

TEST_F(GlScene, PassesMayReadTheirOwnDestination) {
  // An accumulating pass: half the new frame, half what the destination held.
  Shader::add({"Test/Accumulate",
               "uniform sampler2D _MainTex; uniform sampler2D _DestTex;\n"
               "void main() {\n#ifdef ACCUMULATE\n fragColor = mix(texture(_MainTex, uv), texture(_DestTex, uv), 0.5);\n"
               "#else\n fragColor = texture(_MainTex, uv);\n#endif\n}",
               {"ACCUMULATE"}});
  const Shader* shader = Shader::find("Test/Accumulate");
  EXPECT_TRUE(shader->isSupported());
  t.step();  // the renderer is live
  // None of the images has the colour of its name yet. The passes below fill them: scaling by 0
  // makes black, and Test/White makes white.
  RenderImage white(8, 8), black(8, 8), accum(8, 8);
  Material fill(Shader::find("Test/Scale"));
  Material acc(shader);
  // The keyword selects the branch that samples _DestTex. GL leaves reading a texture while
  // drawing into it undefined, so the blit has to offer the old content of accum by some other
  // route than the image being written.
  acc.enableKeyword("ACCUMULATE");
  fill.setFloat("_Factor", 0);
  Graphics::blit(white, black, &fill);  // black
  Graphics::blit(black, accum);         // accum = black
  Shader::add({"Test/White", "void main() { fragColor = vec4(1.0); }", {}});
  Material whiteMat(Shader::find("Test/White"));
  Graphics::blit(black, white, &whiteMat);
  Graphics::blit(white, accum, &acc);  // 0.5
  Graphics::blit(white, accum, &acc);  // 0.75
  std::vector<uint8_t> px(8 * 8 * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, accum.framebuffer());
  glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Black mixed with white gives 0.5, mixed again gives 0.75, and 0.75 × 255 is about 191. Had the
  // second pass seen black in place of the first result, this would be near 128.
  EXPECT_NEAR(px[0], 191, 3);
  acc.disableKeyword("ACCUMULATE");
  Graphics::blit(black, accum, &acc);
  // Bound again because the blit in between does its own drawing and may leave another framebuffer
  // bound.
  glBindFramebuffer(GL_FRAMEBUFFER, accum.framebuffer());
  glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // Without the keyword the pass is a plain copy. Had it kept accumulating, half of the old 0.75
  // would remain, about 96.
  EXPECT_EQ(px[0], 0);
  // Copying an image onto itself is safe.
  Graphics::blit(white, white);
}

TEST_F(GlScene, BrokenShadersAreReportedAndFallBackToACopy) {
  Log::clear();
  Shader::add({"Test/Broken", "void main() { fragColor = not_a_function(); }", {}});
  EXPECT_FALSE(Shader::find("Test/Broken")->isSupported());
  bool mentioned = false;
  // The message has to contain the shader's name, so that a reader of the log can tell which one
  // failed to compile.
  for (auto& e : Log::entries()) mentioned |= e.text.find("Test/Broken") != std::string::npos;
  EXPECT_TRUE(mentioned);
  RenderImage a(4, 4), b(4, 4);
  Material m(Shader::find("Test/Broken"));
  Graphics::blit(a, b, &m);  // no crash, a plain copy
}

TEST_F(GlScene, SpritesParticlesAndVertexColourMarksDraw) {
  scene = test::buildRenderTestScene(t.engine, 0);
  Object& sprite = t.engine.createObject("Sign");
  sprite.transform().setPosition({0, 2, 0});
  sprite.addComponent<SpriteRenderer>().color = Color(1, 0, 0, 1);
  Object& smoke = t.engine.createObject("Smoke");
  // Emitting by hand means there are particles to draw on the very first step.
  smoke.addComponent<ParticleEmitter>().emit(10);
  Object& marks = t.engine.createObject("Marks");
  auto mesh = std::make_shared<Mesh>();
  mesh->setVertices({{-1, 0.01f, 0}, {1, 0.01f, 0}, {-1, 0.01f, 2}, {1, 0.01f, 2}});
  mesh->setColors({{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
  // Wound clockwise as seen from above, so that the recalculated normals point up.
  mesh->setTriangles({0, 2, 1, 2, 3, 1});
  mesh->recalculateNormals();
  marks.addComponent<MeshFilter>().mesh = mesh;
  marks.addComponent<MeshRenderer>().vertexColorAlpha = true;
  t.step();
  const FrameStats& s = renderer->lastFrame();
  EXPECT_GE(s.sceneDrawCalls, 6);  // shadows, sky, ground, marks, particles, sprite
  Pixels p = read();
  Vec3 sp = scene.camera->worldToScreenPoint({0, 2, 0});
  // Screen y counts from the bottom and the read-back rows from the top, so the row is 719 - y: a
  // point at y = 500 is found in row 219.
  const uint8_t* c = p.at(int(sp.x), 720 - 1 - int(sp.y));
  EXPECT_GT(c[0], 150);
  EXPECT_LT(c[1], 80);
  // Editing the mesh re-uploads it; emptying it draws nothing and does not fail.
  mesh->clear();
  t.step();
}

TEST_F(GlScene, ScreenshotsWritePngFiles) {
  scene = test::buildRenderTestScene(t.engine);
  // The process id keeps test runs that happen at the same time from using the same file.
  auto path = std::filesystem::temp_directory_path() / ("skidline_shot_" + std::to_string(::getpid()) + ".png");
  t.step();
  ASSERT_TRUE(App::captureScreenshot(path.string()));
  std::ifstream f(path, std::ios::binary);
  char magic[8] = {};
  f.read(magic, 8);
  // A PNG file starts with a non-text byte followed by the letters PNG, hence the offset of 1.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove(path);
  Log::clear();
  EXPECT_FALSE(App::captureScreenshot("/nonexistent-dir/x.png"));
  // The count is on the exact text, including the system's own reason, and the log was cleared
  // just before, so the failure must be reported once and not repeated.
  EXPECT_EQ(Log::count(LogChannel::Error, "Could not write the screenshot '/nonexistent-dir/x.png': No such file or directory"),
            1u);
  // A new screenshot is never written through a link, dangling or not.
  auto link = path;
  link.replace_extension(".link.png");
  auto target = path;
  target.replace_extension(".target.png");
  // The link's target does not exist. Opening the link for writing in the ordinary way would
  // create that target, which is what the check after the capture rules out.
  std::filesystem::create_symlink(target, link);
  EXPECT_FALSE(App::captureScreenshot(link.string(), true));
  EXPECT_FALSE(std::filesystem::exists(target));
  std::filesystem::remove(link);
  // The same name works once the link is gone, so the refusal came from the link and not from the
  // path. The file this creates then makes the next call fail.
  EXPECT_TRUE(App::captureScreenshot(link.string(), true));
  EXPECT_FALSE(App::captureScreenshot(link.string(), true)) << "an existing file is not written over";
  std::filesystem::remove(link);
}

TEST(NullRenderer, KeepsTheNumbersWithoutDrawing) {
  test::TestEngine t;
  QualitySettings::setLevels(QualitySettings::builtInLevels(), 1);
  // The capture hook is static, so one left by an earlier engine could otherwise answer the
  // capture request below.
  App::setScreenCapture(nullptr);
  setupEngine(t.engine, test::renderRunOptions(true, false));
  auto* r = t.engine.system<RenderSystem>();
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->hasGpu());
  test::buildRenderTestScene(t.engine);
  QualitySettings::setQualityLevel(1);  // Low: 60 %
  t.step();
  // 60 % of 1280x720 is 768x432; the size is worked out even though nothing is drawn.
  EXPECT_EQ(r->lastFrame().renderWidth, 768);
  EXPECT_EQ(r->lastFrame().renderHeight, 432);
  Log::clear();
  EXPECT_FALSE(App::captureScreenshot("x.png"));
  EXPECT_EQ(Log::count(LogChannel::Error, "Cannot capture 'x.png': nothing is being rendered"), 1u);
  // This test has no fixture to restore the shared levels, so it does so itself.
  QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
}

}  // namespace
