// Picture checks on headless screenshots read back from their PNG files: shade is never black,
// multisampling smooths edges where the quality level asks for it, mirrors show the scenery,
// textures tiled in metres keep their size on objects of any size.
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

TEST_F(PictureTest, ATextureTiledInMetresKeepsItsSizeOnABiggerBlock) {
  // Two chequered blocks face the camera, one twice as wide as the other, on black. Tiled in
  // metres, the wide one shows twice the squares; with plain texture coordinates both would show
  // the same number, stretched.
  auto block = [](const std::string& id, const std::string& x, const std::string& width, const std::string& material) {
    return R"({"id": ")" + id + R"(", "position": [)" + x + R"(, 1.5, 0], "scale": [)" + width + R"(, 3, 1], "components": [
      {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": [1, 1, 1, 1], "texture": "checker",
       "material": )" +
           material + "}]}";
  };
  auto scene = [&](const std::string& material) {
    return R"({"objects": [{"id": "cam", "tag": "MainCamera", "position": [0, 1.5, -12], "components": [
        {"type": "Camera", "fieldOfView": 60, "clearFlags": "color", "clearColor": [0, 0, 0, 1]}]},
      {"id": "sun", "rotation": [20, 10, 0], "components": [{"type": "Light", "kind": "directional"}]},
      )" + block("narrow", "-4", "3", material) +
           ",\n" + block("wide", "4", "6", material) + "]}";
  };
  // Changes between light and dark squares along a row, in the left and right halves (black
  // background left out; light and dark split half way between the darkest and lightest pixel).
  auto squareEdges = [](const Picture& p, bool right) {
    int y = p.height / 2 + 12;  // inside a row of squares, clear of the seam at mid height
    std::vector<double> row;
    for (int x = right ? p.width / 2 : 0; x < (right ? p.width : p.width / 2); ++x)
      if (double l = p.luminance(x, y); l > 0.02) row.push_back(l);
    if (row.empty()) return 0;
    double split = (*std::min_element(row.begin(), row.end()) + *std::max_element(row.begin(), row.end())) / 2;
    int edges = 0;
    for (size_t i = 1; i < row.size(); ++i) edges += (row[i - 1] > split) != (row[i] > split);
    return edges;
  };
  Picture tiled = shoot(scene(R"({"_TileMetres": 4})"), 0);
  if (tiled.empty()) GTEST_SKIP() << "no GL here";
  Picture plain = shoot(scene("{}"), 0);
  ASSERT_FALSE(plain.empty());
  int narrow = squareEdges(tiled, false), wide = squareEdges(tiled, true);
  EXPECT_GE(narrow, 4) << "3 m of 0.5 m squares";
  EXPECT_GE(wide, 2 * narrow - 1) << "narrow " << narrow << " wide " << wide;
  EXPECT_LE(wide, 2 * narrow + 3) << "narrow " << narrow << " wide " << wide;
  EXPECT_LE(std::abs(squareEdges(plain, true) - squareEdges(plain, false)), 1) << "plain coordinates stretch";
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
