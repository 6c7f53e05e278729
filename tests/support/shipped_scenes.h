#pragma once
// A headless engine on the shipped assets folder with a private preference store, for tests
// that load the game's own scenes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/data/store.h"
#include "support/test_engine.h"

namespace test {

class ShippedScenes : public ::testing::Test {
 public:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir = fs::temp_directory_path() / ("skidline-levels-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    store = std::make_unique<platform::Store>((dir / "prefs.json").string());
    platform::Store::setInstance(store.get());
    t = std::make_unique<test::TestEngine>();
    t->engine.setStore(store.get());
    platform::RunOptions o;
    o.assetsDir = SKIDLINE_ASSETS_DIR;
    o.autopilot = autopilot;
    platform::setupEngine(t->engine, o);
    std::string error;
    ASSERT_TRUE(platform::useAssetsFolder(t->engine, SKIDLINE_ASSETS_DIR, error)) << error;
  }
  void TearDown() override {
    t.reset();
    platform::setCurrentRunOptions(platform::RunOptions{});
    platform::Store::setInstance(nullptr);
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Log lines above information since the start of the test.
  static std::vector<std::string> complaints() {
    std::vector<std::string> out;
    for (auto& e : platform::Log::entries())
      if (e.channel != platform::LogChannel::Info) out.push_back(e.text);
    return out;
  }
  std::string activeScene() { return t->engine.scenes().activeScene().name; }

  bool autopilot = false;
  std::filesystem::path dir;
  std::unique_ptr<platform::Store> store;
  std::unique_ptr<test::TestEngine> t;
};

// The same with the runner's autopilot driving the player's car.
class AutopilotScenes : public ShippedScenes {
 public:
  void SetUp() override {
    autopilot = true;
    ShippedScenes::SetUp();
  }
};

}  // namespace test
