#pragma once
// A fixture for scene-flow tests: a test engine with code-built scenes, a private preference
// store in a temporary folder, and helpers that read the engine's load requests and history.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/services.h"
#include "platform/core/log.h"
#include "platform/data/store.h"
#include "support/code_scenes.h"
#include "support/test_engine.h"

namespace test {

class SceneTest : public ::testing::Test {
 public:
  void SetUp() override {
    platform::App::reset();
    tempDir = std::filesystem::temp_directory_path() / ("skidline-test-" + std::to_string(::getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(tempDir);
    std::filesystem::create_directories(tempDir);
    store = std::make_unique<platform::Store>((tempDir / "prefs.json").string());
    platform::Store::setInstance(store.get());
    t = std::make_unique<TestEngine>();
    engine = &t->engine;
    engine->setStore(store.get());
    auto source = std::make_unique<CodeScenes>();
    scenes = source.get();
    engine->scenes().setSource(std::move(source));
  }
  void TearDown() override {
    t.reset();
    platform::Store::setInstance(nullptr);
    store.reset();
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
  }

  // Adds a scene to the build list, built from the given pieces in order.
  void addScene(const std::string& name, std::vector<SceneBuilder> pieces = {}) {
    if (pieces.empty()) pieces.push_back(nullptr);
    scenes->addPieces(name, std::move(pieces));
    engine->scenes().addScene(name);
  }
  // A scene whose background load takes `steps` building steps (progress 0.9 / steps each).
  void addSlowScene(const std::string& name, int steps, SceneBuilder first = nullptr) {
    std::vector<SceneBuilder> pieces(static_cast<size_t>(steps));
    pieces[0] = std::move(first);
    addScene(name, std::move(pieces));
  }
  void start(const std::string& name) { ASSERT_TRUE(engine->scenes().loadNow(name)); }
  void frames(int n) { t->step(n); }
  void seconds(double s) { t->run(s); }

  platform::Object* find(const std::string& name) const { return engine->find(name); }
  std::string activeScene() const { return engine->scenes().activeScene().name; }
  // Accepted load requests of one way, by scene name (or "#index" for loads by build index).
  std::vector<std::string> requestedLoads(const std::string& way = "direct") const {
    std::vector<std::string> out;
    for (auto& r : engine->scenes().requests())
      if (r.way == way && !r.refused) out.push_back(r.scene.empty() ? byIndex(r.index) : r.scene);
    return out;
  }
  // "#3" for build index 3 (appended, not "#" + number: GCC 12 misreads that at -O3).
  static std::string byIndex(int index) {
    std::string name(1, '#');
    name += std::to_string(index);
    return name;
  }
  // Scenes that were loaded, in order (the start scene first).
  std::vector<std::string> loadedScenes() const {
    std::vector<std::string> out;
    for (auto& h : engine->scenes().history()) out.push_back(h.scene);
    return out;
  }
  static size_t logCount(platform::LogChannel channel, const std::string& text) { return platform::Log::count(channel, text); }

  std::unique_ptr<TestEngine> t;
  platform::Engine* engine = nullptr;
  CodeScenes* scenes = nullptr;
  std::filesystem::path tempDir;
  std::unique_ptr<platform::Store> store;
};

}  // namespace test
