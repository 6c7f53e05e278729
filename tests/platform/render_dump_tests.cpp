// The renderer's sections of the headless dump: cameras, lights and the quality level.
#include <gtest/gtest.h>

#include "platform/app/engine_setup.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

// Builds a small scene and reads back the JSON reported for it. The helper walks the dump sections
// and runs just the one whose key matches, so an unknown key gives a null value. The scene mixes
// enabled, disabled and inactive objects to show that they stay listed and carry the state as a
// flag.
nlohmann::json section(Engine& engine, const std::string& key) {
  nlohmann::json out;
  forEachDumpSection([&](const std::string& k, const auto& fn) {
    if (k == key) out = fn(engine);
  });
  return out;
}

TEST(RenderDump, CamerasLightsAndQuality) {
  test::TestEngine t;
  Object& rig = t.engine.createObject("Rig");
  Object& cam = t.engine.createObject("Eye");
  cam.transform().setParent(&rig.transform());
  cam.addComponent<Camera>().fieldOfView = 45;
  auto& off = t.engine.createObject("Spare").addComponent<Camera>();
  off.setEnabled(false);
  auto& lamp = t.engine.createObject("Lamp").addComponent<Light>();
  lamp.intensity = 8;
  // The light component itself stays enabled; its inactive object is what must turn the dumped
  // flag to false.
  lamp.gameObject().setActive(false);

  nlohmann::json cameras = section(t.engine, "cameras");
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[0]["path"], "Rig/Eye");
  EXPECT_EQ(cameras[0]["enabled"], true);
  EXPECT_EQ(cameras[0]["fieldOfView"], 45);
  EXPECT_EQ(cameras[1]["enabled"], false);

  nlohmann::json lights = section(t.engine, "lights");
  ASSERT_EQ(lights.size(), 1u);
  EXPECT_EQ(lights[0]["path"], "Lamp");
  EXPECT_EQ(lights[0]["enabled"], false);
  EXPECT_EQ(lights[0]["intensity"], 8);

  QualitySettings::setLevels(QualitySettings::builtInLevels(), 4);
  nlohmann::json q = section(t.engine, "quality");
  EXPECT_EQ(q["index"], 4);
  EXPECT_EQ(q["name"], "Very High");
  // The levels are static and outlive this engine, so index 3 is set again for the tests that
  // follow.
  QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
}

}  // namespace
