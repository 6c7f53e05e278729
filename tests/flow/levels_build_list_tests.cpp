// The shipped scenes: every scene of the build list loads and runs its first frames with nothing
// in the log above information, every scene name the scenes can load is in the build list, and
// the rivals of the oval race lap it.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "support/asset_files.h"
#include "support/shipped_scenes.h"
#include "vehicles/arcade/ai_route.h"
#include "vehicles/arcade/car_ai_control.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

using test::ShippedScenes;

TEST_F(ShippedScenes, EverySceneOfTheBuildListLoadsAndRunsCleanly) {
  const auto names = test::shippedBuildList();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], "Button1");  // the main menu opens the game
  EXPECT_EQ(names[1], "1");        // the goal cycle's level
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    platform::Log::clear();
    ASSERT_TRUE(t->engine.scenes().loadNow(name)) << ::testing::PrintToString(complaints());
    t->step(30);
    EXPECT_EQ(t->engine.scenes().activeScene().name, name);
    EXPECT_TRUE(complaints().empty()) << ::testing::PrintToString(complaints());
  }
}

// Scene names written in the scene files: bound scene changes, level buttons and the NewLevel
// and nextLevel fields. Each must be in the build list, or the load would be refused.
void collectSceneNames(const Json& j, std::set<std::string>& out) {
  if (j.is_object()) {
    if (j.contains("method") && j.contains("arg") && j["arg"].is_string()) {
      const std::string m = j["method"].get<std::string>();
      if (m == "ChangeToScene" || m == "LevelSelect") out.insert(j["arg"].get<std::string>());
    }
    for (const char* field : {"NewLevel", "nextLevel"})
      if (j.contains(field) && j[field].is_string()) out.insert(j[field].get<std::string>());
    for (auto& [k, v] : j.items()) collectSceneNames(v, out);
  } else if (j.is_array()) {
    for (auto& v : j) collectSceneNames(v, out);
  }
}

TEST(ShippedSceneNames, EveryNameAComponentCanLoadIsInTheBuildList) {
  const auto names = test::shippedBuildList();
  std::set<std::string> listed(names.begin(), names.end());
  EXPECT_EQ(listed.size(), names.size()) << "a scene is listed twice";
  std::set<std::string> wanted = {// Fixed targets of the components the scenes use: results, menus and the pickup chain.
                                  "Win",           "WinTT",      "Game Over",   "Game Over B", "Game Over B1",
                                  "Game Over BTT", "levelMenuB", "levelMenuMo", "LoadScreen",  "Button1",
                                  "C2MOt",         "C4MO",       "17",          "60",          "1"};
  for (const std::string& name : names) collectSceneNames(test::readAssetJson(fs::path("scenes") / (name + ".json")), wanted);
  for (const std::string& w : wanted) EXPECT_TRUE(listed.count(w)) << "'" << w << "' is not in build.json";
}

TEST_F(ShippedScenes, EveryRivalOfTheOvalRaceFinishesAndAParkedPlayerLoses) {
  ASSERT_TRUE(t->engine.scenes().loadNow("4"));
  t->step(2);
  auto routes = t->engine.findObjectsOfType<Vehicles::Car::AIRoute>();
  std::vector<Vehicles::Car::AIRoute*> rivals;
  for (auto* r : routes)
    if (r->getComponent<Vehicles::Car::CarAIControl>()) rivals.push_back(r);
  ASSERT_EQ(rivals.size(), 5u);
  // With the player parked on the grid, every rival finishes its lap and the race is lost.
  // Laps are read only while the race's scene is open.
  std::vector<int> laps(rivals.size(), 0);
  for (int frame = 0; frame < 150 * 60 && t->engine.scenes().activeScene().name == "4"; ++frame) {
    for (size_t i = 0; i < rivals.size(); ++i) laps[i] = rivals[i]->laps();
    t->step();
  }
  for (size_t i = 0; i < rivals.size(); ++i) EXPECT_GE(laps[i], 1) << "Rival" << i + 1;
  EXPECT_EQ(t->engine.scenes().activeScene().name, "Race Lost");
  EXPECT_TRUE(complaints().empty()) << ::testing::PrintToString(complaints());
}

}  // namespace
