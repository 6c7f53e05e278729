// A real window (under a display, e.g. xvfb-run): the window pump feeds input and quits on close,
// and the renderer draws the test scene into the window. Skipped without a display.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/input/input_system.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/screen.h"
#include "platform/render/window_system.h"
#include "tests/support/render_test_scene.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

struct Windowed : ::testing::Test {
  test::TestEngine t;
  RenderSystem* renderer = nullptr;
  void SetUp() override {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
    App::reset();
    setupEngine(t.engine, test::renderRunOptions(false, true, 640, 360));
    renderer = t.engine.system<RenderSystem>();
    if (!t.engine.system<WindowSystem>() || !renderer || !renderer->hasGpu()) GTEST_SKIP() << "no window could be opened";
  }
};

TEST_F(Windowed, DrawsTheSceneIntoTheWindow) {
  auto scene = test::buildRenderTestScene(t.engine);
  t.step(2);
  EXPECT_EQ(Screen::width(), 640);
  EXPECT_EQ(Screen::height(), 360);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(renderer->readPixels(px, w, h));
  ASSERT_EQ(w, 640);
  const uint8_t* sky = &px[(5 * w + 500) * 4];
  EXPECT_GT(sky[2], sky[0] + 40);
  EXPECT_EQ(renderer->lastFrame().renderWidth, 640);
}

TEST_F(Windowed, EventsReachTheInputLayerAndClosingQuits) {
  InputSystem* input = t.engine.system<InputSystem>();
  ASSERT_NE(input, nullptr);
  t.step(2);  // the display's own events (the pointer entering the window) come first
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_w;
  SDL_PushEvent(&key);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 100;
  move.motion.y = 50;
  SDL_PushEvent(&move);
  t.step();
  EXPECT_TRUE(input->keyDown(KeyCode::W));
  EXPECT_NEAR(input->mousePosition().x, 100, 1);
  EXPECT_NEAR(input->mousePosition().y, 50, 1);
  EXPECT_FALSE(App::quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  t.step();
  EXPECT_TRUE(App::quitRequested());
  App::reset();
}

}  // namespace
