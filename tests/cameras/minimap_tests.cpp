// The minimap: where things fall on it as the car turns, which markers it keeps, and a picture
// check that the player's marker shows in the HUD corner of a real screenshot.
#include <gtest/gtest.h>

#include <string>

#include "cameras/minimap.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "support/screenshot.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

struct MinimapRig : ::testing::Test {
  test::TestEngine t;
  Object& car = t.engine.createObject("Car");
  Object& mapCam = t.engine.createObject("Map Camera");
  Minimap* map = nullptr;
  void SetUp() override {
    Log::setEcho(false);
    Screen::setSize(1280, 720);
    mapCam.addComponent<Camera>();
    Object& hud = t.engine.createObject("minimap");
    map = &hud.addComponent<Minimap>();
    map->target = &car.transform();
    map->mapCamera = mapCam.getComponent<Camera>();
    map->span = 100;
  }
};

TEST_F(MinimapRig, TheCarsHeadingPointsUpAndTheMapSpansItsMetres) {
  car.transform().setPosition({10, 0, 20});
  car.transform().setEulerAngles({0, 90, 0});  // facing +x
  t.step(1);
  Camera* cam = mapCam.getComponent<Camera>();
  ASSERT_TRUE(cam->orthographic);
  EXPECT_EQ(cam->targetTexture.get(), &map->image());
  EXPECT_NEAR(cam->transform().position().y, 150, 1e-3f);
  Vec2 centre = map->mapPoint({10, 0, 20});
  EXPECT_NEAR(centre.x, 0.5f, 1e-3f);
  EXPECT_NEAR(centre.y, 0.5f, 1e-3f);
  Vec2 ahead = map->mapPoint({35, 0, 20});  // 25 m ahead: a quarter of the map up
  EXPECT_NEAR(ahead.x, 0.5f, 1e-3f);
  EXPECT_NEAR(ahead.y, 0.25f, 1e-3f);
  Vec2 right = map->mapPoint({10, 3, 10});  // 10 m to the car's right (south when facing east)
  EXPECT_NEAR(right.x, 0.6f, 1e-3f);
  EXPECT_NEAR(right.y, 0.5f, 1e-3f);
  // The map follows the car.
  car.transform().setPosition({-40, 5, 0});
  t.step(1);
  Vec2 moved = map->mapPoint({-40, 5, 0});
  EXPECT_NEAR(moved.x, 0.5f, 1e-3f);
  EXPECT_NEAR(moved.y, 0.5f, 1e-3f);
}

TEST_F(MinimapRig, PickupsAreFoundByTagAndTakenOnesDropOut) {
  for (int i = 0; i < 3; ++i) t.engine.createObject("coin" + std::to_string(i)).setTag("Pick Up");
  t.engine.createObject("crate").setTag("Untagged");
  t.step(1);
  EXPECT_EQ(map->pickupCount(), 3u);
  t.engine.destroy(*t.engine.find("coin1"));
  t.engine.find("coin2")->setActive(false);
  t.step(1);
  EXPECT_EQ(map->pickupCount(), 1u) << "taken pickups drop out at once";
  // Pickups placed later show from the next look for them.
  t.engine.createObject("late").setTag("Pick Up");
  t.step(2);
  EXPECT_EQ(map->pickupCount(), 1u);
  t.step(60);
  EXPECT_EQ(map->pickupCount(), 2u);
}

TEST_F(MinimapRig, WithoutACameraOrTargetItStaysQuiet) {
  map->mapCamera = nullptr;
  map->target = nullptr;
  Log::clear();
  t.step(2);
  Vec2 p = map->mapPoint({0, 0, 0});
  EXPECT_LT(p.x, 0);  // off the map: no marker is drawn
  for (const LogEntry& e : Log::entries()) EXPECT_NE(e.channel, LogChannel::Error) << e.text;
}

TEST(MinimapPicture, ThePlayerMarkerShowsAtTheMapsCentreAndARivalWaitsOnItsEdge) {
  Log::setEcho(false);
  testsupport::TempAssets assets;
  // A dark ground, the player at the origin facing +z, a rival 400 m ahead (off the map).
  std::string scene = R"({"objects": [
    {"id": "cam", "tag": "MainCamera", "position": [0, 3, -8], "rotation": [12, 0, 0], "components": [
      {"type": "Camera", "clearFlags": "color", "clearColor": [0.3, 0.4, 0.6, 1]}]},
    {"id": "sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "kind": "directional"}]},
    {"id": "ground", "position": [0, -0.5, 0], "scale": [400, 1, 400], "components": [
      {"type": "MeshFilter", "mesh": "box"}, {"type": "MeshRenderer", "color": [0.1, 0.3, 0.1, 1]}]},
    {"id": "car", "position": [0, 0.5, 0]},
    {"id": "rival", "position": [0, 0.5, 400]},
    {"id": "mapCamera", "components": [{"type": "Camera", "clearFlags": "color", "depth": -1}]},
    {"id": "canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}]},
    {"id": "minimap", "parent": "canvas", "components": [{"type": "Minimap", "rect": [100, 100, 200, 200],
      "target": {"ref": "car"}, "mapCamera": {"ref": "mapCamera"}, "rivals": [{"ref": "rival"}]}]}]})";
  testsupport::Picture p = testsupport::shootScene(assets, scene);
  if (p.empty()) GTEST_SKIP() << "no GL here";
  ASSERT_EQ(p.width, 1280);
  ASSERT_EQ(p.height, 720);
  // The player's orange marker in the middle of the map, the ground round it.
  EXPECT_TRUE(p.near(200, 200, 255, 158, 31)) << int(p.at(200, 200)[0]) << "," << int(p.at(200, 200)[1]);
  EXPECT_FALSE(p.near(200, 240, 255, 158, 31));
  EXPECT_FALSE(p.near(200, 240, 77, 102, 153)) << "the map shows the ground, not the main camera's clear colour";
  // The rival's red marker on the top edge, straight ahead.
  EXPECT_TRUE(p.near(200, 102, 242, 64, 64)) << int(p.at(200, 102)[0]) << "," << int(p.at(200, 102)[1]);
}

}  // namespace
