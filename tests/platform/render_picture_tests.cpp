// Picture checks on headless screenshots read back from their PNG files: shade is never black,
// multisampling smooths edges where the quality level asks for it, mirrors show the scenery.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/quality_settings.h"
#include "support/screenshot.h"

using namespace platform;

namespace {

using testsupport::Picture;

struct PictureTest : ::testing::Test {
  void SetUp() override { Log::setEcho(false); }
  void TearDown() override { QualitySettings::setLevels(QualitySettings::builtInLevels(), 3); }
  // Runs the scene headless at a quality level and reads its screenshot; empty when this machine has no GL.
  Picture shoot(const std::string& scene, int quality, int frames = 3) {
    // Both levels render at full size, so only multisampling can blend an edge.
    assets.write("quality.json", R"({"default": )" + std::to_string(quality) + R"(, "levels": [
      {"name": "Very Low", "renderScale": 1, "shadows": false, "antiAliasing": 0},
      {"name": "High", "renderScale": 1, "shadows": true, "antiAliasing": 4}]})");
    return testsupport::shootScene(assets, scene, frames);
  }
  testsupport::TempAssets assets;
};

// A camera at 6 m from the origin; `clear` "sky" draws the sky, "color" a flat sky blue.
std::string cameraAndSun(const std::string& sunRotation, const std::string& clear = "sky") {
  return R"({"id": "cam", "tag": "MainCamera", "position": [0, 1, -6], "components": [
              {"type": "Camera", "fieldOfView": 60, "clearFlags": ")" +
         clear + R"(", "clearColor": [0.6, 0.75, 0.95, 1]}]},
            {"id": "sun", "rotation": )" +
         sunRotation + R"(, "components": [{"type": "Light", "kind": "directional", "intensity": 1.15,
              "color": [1, 0.95, 0.86, 1], "shadows": true}]})";
}

TEST_F(PictureTest, TheShadedSideOfABoxKeepsAThirdOfTheLitSidesLight) {
  // A white box turned 45 degrees shows two faces; the sun comes from the left, so the right face
  // gets only sky light.
  std::string scene = R"({"objects": [)" + cameraAndSun("[31, 90, 0]") + R"(,
    {"id": "box", "position": [0, 1, 0], "rotation": [0, 45, 0], "scale": [2, 2, 2], "components": [
      {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": [0.8, 0.8, 0.8, 1]}]}]})";
  Picture p = shoot(scene, 1);
  if (p.rgb.empty()) GTEST_SKIP() << "no GL here";
  int cx = p.width / 2, cy = p.height / 2;
  double lit = p.meanLuminance(cx - 110, cy - 40, cx - 30, cy + 40);
  double shaded = p.meanLuminance(cx + 30, cy - 40, cx + 110, cy + 40);
  EXPECT_GT(lit, shaded) << "the left face faces the sun";
  EXPECT_GE(shaded, 0.3 * lit) << "lit " << lit << " shaded " << shaded;
}

TEST_F(PictureTest, EdgesAreSmoothedWhereTheQualityLevelMultisamples) {
  // A black box against a bright sky colour (flat, so only edges can give in-between pixels),
  // tilted so its edges cross the pixel grid at a slant.
  std::string scene = R"({"objects": [)" + cameraAndSun("[50, 30, 0]", "color") + R"(,
    {"id": "box", "position": [0, 1, 0], "rotation": [0, 0, 17], "scale": [2, 2, 2], "components": [
      {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": [0, 0, 0, 1]}]}]})";
  // Pixels along a row through the box that are neither sky nor box.
  auto inBetween = [](const Picture& p) {
    int count = 0;
    for (int y = p.height / 2 - 60; y < p.height / 2 + 60; ++y) {
      double sky = p.luminance(2, y);
      for (int x = 1; x < p.width - 1; ++x) {
        double l = p.luminance(x, y);
        if (l > 0.08 * sky && l < 0.8 * sky) ++count;
      }
    }
    return count;
  };
  Picture high = shoot(scene, 1);
  if (high.rgb.empty()) GTEST_SKIP() << "no GL here";
  Picture veryLow = shoot(scene, 0);
  ASSERT_FALSE(veryLow.rgb.empty());
  EXPECT_GT(inBetween(high), 150) << "two slanted edges over 120 rows";
  EXPECT_EQ(inBetween(veryLow), 0);
}

TEST_F(PictureTest, ABlobShadowDarkensTheGroundUnderAVehicleOnlyWhereThereIsNoShadowMap) {
  // Looking straight down on a flat grey ground; the "vehicle" is only its blob shadow, so the
  // shadow map (High) has nothing to cast and only the blob (Very Low) can darken the middle.
  std::string scene = R"({"objects": [
    {"id": "cam", "tag": "MainCamera", "position": [0, 12, 0], "rotation": [90, 0, 0], "components": [
      {"type": "Camera", "fieldOfView": 60, "clearFlags": "color"}]},
    {"id": "sun", "rotation": [60, 30, 0], "components": [{"type": "Light", "kind": "directional", "shadows": true}]},
    {"id": "ground", "position": [0, -0.5, 0], "scale": [60, 1, 60], "components": [
      {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": [0.7, 0.7, 0.7, 1]},
      {"type": "BoxCollider"}]},
    {"id": "car", "position": [0, 0.5, 0], "components": [{"type": "BlobShadow", "size": [2, 4]}]}]})";
  auto contrast = [](const Picture& p) {
    int cx = p.width / 2, cy = p.height / 2;
    return p.meanLuminance(cx - 5, cy - 5, cx + 5, cy + 5) / p.meanLuminance(cx + 200, cy - 5, cx + 210, cy + 5);
  };
  Picture veryLow = shoot(scene, 0);
  if (veryLow.empty()) GTEST_SKIP() << "no GL here";
  Picture high = shoot(scene, 1);
  ASSERT_FALSE(high.empty());
  EXPECT_LT(contrast(veryLow), 0.75) << "the blob darkens the ground under the vehicle";
  EXPECT_GT(contrast(high), 0.95) << "with a shadow map there is no blob";
}

TEST_F(PictureTest, AMirrorLikeBoxShowsTheBrightWallBehindTheCamera) {
  // The camera looks at a chrome box face on; the wall stands behind the camera, out of its view,
  // so only the reflection cube can bring its colour into the picture. Without the wall the same
  // face shows the sky and the ground.
  auto scene = [](const std::string& wallColor) {
    return R"({"objects": [)" + cameraAndSun("[40, 30, 0]") + R"(,
      {"id": "mirror", "position": [0, 1, 0], "scale": [3, 3, 0.5], "components": [
        {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": [0.95, 0.95, 0.95, 1],
         "material": {"_Metallic": 1, "_Roughness": 0.05}}]},
      {"id": "wall", "position": [0, 1, -14], "scale": [40, 20, 1], "components": [
        {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": )" +
           wallColor + R"(, "material": {"_Emission": )" + wallColor.substr(0, wallColor.rfind(',')) + R"(]}}]}]})";
  };
  auto redness = [](const Picture& p) {
    const uint8_t* c = p.at(p.width / 2, p.height / 2);
    return c[0] / (1.0 + std::max(c[1], c[2]));
  };
  Picture red = shoot(scene("[1, 0, 0, 1]"), 1);
  if (red.empty()) GTEST_SKIP() << "no GL here";
  Picture grey = shoot(scene("[0.5, 0.5, 0.5, 1]"), 1);
  ASSERT_FALSE(grey.empty());
  const uint8_t* c = red.at(red.width / 2, red.height / 2);
  EXPECT_GT(redness(red), 2.0) << "rgb " << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
  EXPECT_LT(redness(grey), 1.3) << "a grey wall gives no red";
}

TEST(ShippedQuality, MultisamplesFourTimesFromHighTwiceAtMediumAndNotBelow) {
  ASSERT_TRUE(QualitySettings::load(SKIDLINE_ASSETS_DIR));
  for (const QualityLevel& q : QualitySettings::levels()) {
    SCOPED_TRACE(q.name);
    int expected = q.name == "Med" || q.name == "Medium" ? 2 : (q.name == "V.Low" || q.name == "Low") ? 0 : 4;
    EXPECT_EQ(q.antiAliasing, expected);
  }
  QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
}

}  // namespace
