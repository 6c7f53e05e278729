/*
 * Checks the frame rate shown on the screen: its wording, the smoothing of the frame time behind
 * it, and where and how it is drawn. The wording is tested by calling the static text function
 * directly. The scene tests step an engine with a UI and then pick the texts containing "fps" out
 * of the last frame's draw list, so a frame must have run before the readout can be read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/ui/gui.h"
#include "settings/frame_rate_readout.h"
#include "settings_fixture.h"

using namespace platform;

namespace {

TEST(FrameRateText, WholeFramesPerSecondAndDashesWithoutAMeasurement) {
  struct Case {
    float deltaTime;
    const char* text;
  };
  // 1/0.3 is 3.33 and gives 3. Two seconds is half a frame per second and rounds up to 1, while
  // ten seconds is a real measurement that rounds to 0, so it shows no dashes.
  const Case cases[] = {
      {0.02f, "50 fps"}, {0.04f, "25 fps"},      {1.0f / 60, "60 fps"},
      {0.3f, "3 fps"},   {1.0f / 2.5f, "3 fps"},  // a half rounds away from zero
      {0.0f, "-- fps"},  {1e-45f, "-- fps"},      // 1/denormal overflows to infinity
      {2.0f, "1 fps"},   {10.0f, "0 fps"},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameRateReadout::readoutText(c.deltaTime), c.text) << c.deltaTime;
}

class FrameRateReadoutScene : public test::SettingsTest {
 protected:
  // The readout's text commands in the last frame's draw list: the white ring, then the text.
  std::vector<DrawText> readoutLayers() {
    std::vector<DrawText> layers;
    for (const DrawCommand& c : ui->ui->drawList().commands())
      if (c.kind == DrawCommand::Kind::Text && c.text.text.find("fps") != std::string::npos) layers.push_back(c.text);
    return layers;
  }
  DrawText readout() {
    std::vector<DrawText> layers = readoutLayers();
    // Calling back() on an empty vector is undefined, so a missing readout is reported and an
    // empty text returned.
    if (layers.empty()) {
      ADD_FAILURE() << "no readout drawn";
      return {};
    }
    return layers.back();
  }
};

TEST_F(FrameRateReadoutScene, SteadyFiftyFramesConvergeThenMoveTenPercentPerFrame) {
  ui->t.dt = 0.02;
  auto& r = ui->object("Fps").addComponent<GoogleMobileAdsDemoScript>();
  // Each frame closes a tenth of the gap, so 200 frames leave 0.9^200 of it, less than a
  // billionth.
  ui->t.step(200);
  EXPECT_NEAR(r.deltaTime, 0.02f, 1e-6f);
  EXPECT_EQ(readout().text, "50 fps");

  ui->t.dt = 0.04;
  float expected = r.deltaTime;
  for (int i = 0; i < 5; ++i) {
    ui->t.step();
    expected += (0.04f - expected) * 0.1f;
    EXPECT_NEAR(r.deltaTime, expected, 1e-7f) << "frame " << i;
  }
  // Five frames leave 0.02 * 0.9^5 = 0.0118 of the gap, so the time is about 0.0282 and the text
  // "35 fps".
  EXPECT_EQ(readout().text, FrameRateReadout::readoutText(expected));
  ui->t.step(300);
  EXPECT_EQ(readout().text, "25 fps");
}

TEST_F(FrameRateReadoutScene, ReadoutSitsLowerRightInsideTheScreenInDarkBlueRingedWhite) {
  Screen::setSize(1000, 500);
  ui->ui->setScreenSize({1000, 500});
  ui->object("Fps").addComponent<GGFS>();
  ui->t.step(3);
  DrawText d = readout();
  EXPECT_EQ(d.text, "-- fps") << "GGFS never measures";
  EXPECT_EQ(d.rect, (Rect{10, 10, 980, 480})) << "2 % of the height clear of every edge";
  EXPECT_EQ(d.align, TextAlign::LowerRight);
  EXPECT_FLOAT_EQ(d.fontSize, 30);  // 6 % of the height
  EXPECT_EQ(d.color, (Color{0, 0, 0.5f, 1}));
  std::vector<DrawText> layers = readoutLayers();
  ASSERT_EQ(layers.size(), 5u) << "four white copies around the text, then the text";
  for (size_t i = 0; i + 1 < layers.size(); ++i) {
    EXPECT_EQ(layers[i].color, (Color{1, 1, 1, 0.85f}));
    // The text's own rectangle ends at 990 and 490, which leaves a copy 10 px to shift by.
    EXPECT_LE(layers[i].rect.x + layers[i].rect.width, 1000) << "the ring stays on the screen too";
    EXPECT_LE(layers[i].rect.y + layers[i].rect.height, 500);
  }
  EXPECT_EQ(Gui::skin().button.fontSize, 35);  // 3.5 % of the width
}

TEST(FrameRateReadoutMessage, EachClassKeepsItsOwnMessage) {
  GoogleMobileAdsDemoScript::OutputMessage("ads");
  GGFS::OutputMessage("other");
  EXPECT_EQ(GoogleMobileAdsDemoScript::outputMessage, "ads");
  EXPECT_EQ(GGFS::outputMessage, "other");
  // The messages are static and outlive the test, so both are emptied again.
  GoogleMobileAdsDemoScript::OutputMessage("");
  GGFS::OutputMessage("");
}

}  // namespace
