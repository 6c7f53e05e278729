// A scripted playthrough of the shipped game through the headless runner, in child processes:
// main menu, Play, the loading screen with its progress rising, the first level driven to its
// goal by an input script, the win screen, the next level, and the level select showing that
// level released; then a second run with the same preference file still shows it released.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/runner.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Runs the runner with `args` in a child process; its exit status.
int runChild(std::vector<std::string> args) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    args.insert(args.begin(), "skidline");
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::fflush(nullptr);
    ::_exit(platform::runMain(static_cast<int>(args.size()), argv.data()));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Json readJson(const fs::path& p) {
  std::ifstream in(p);
  return Json::parse(in);
}

std::vector<std::string> historyOf(const Json& dump) {
  std::vector<std::string> out;
  for (auto& h : dump["sceneHistory"]) out.push_back(h["scene"].get<std::string>());
  return out;
}

const Json* snapshot(const Json& dump, const std::string& label) {
  for (auto& s : dump["snapshots"])
    if (s["label"] == label) return &s;
  return nullptr;
}

class Playthrough : public ::testing::Test {
 public:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skidline-playthrough-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::vector<std::string> common(const std::string& dump) const {
    return {"--headless", "--assets",           SKIDLINE_ASSETS_DIR, "--prefs", (dir / "prefs.json").string(),
            "--dump",     (dir / dump).string()};
  }
  fs::path dir;
};

TEST_F(Playthrough, FromTheMainMenuToTheNextLevelAndItStaysReleased) {
  // The input script of the playthrough scenario, run here so a second process can follow it.
  Json scenario = readJson(fs::path(SKIDLINE_SOURCE_DIR) / "tests/scenarios/levels_playthrough.json");
  std::ofstream(dir / "input.json") << scenario["input"].dump();
  auto args = common("first.json");
  args.insert(args.end(), {"--frames", "1200", "--input", (dir / "input.json").string()});
  ASSERT_EQ(runChild(args), 0);
  Json d = readJson(dir / "first.json");

  EXPECT_EQ(historyOf(d), (std::vector<std::string>{"Button1", "LoadScreen", "1", "Win", "2", "LoadScreen", "levelMenuB"}));
  // The loading screen shows a progress that starts at 0 and rises while the level loads.
  std::vector<double> progress;
  for (auto& s : d["snapshots"])
    if (s["scene"] == "LoadScreen" && s["sliders"].contains("canvas/progress"))
      progress.push_back(s["sliders"]["canvas/progress"].get<double>());
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(progress.front(), 0);
  EXPECT_GT(progress.back(), progress.front());
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);

  // The first level ends on its pickup goal: all 127 coins, then the win screen.
  const Json* result = snapshot(d, "result");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ((*result)["scene"], "Win");
  // The next-level button released level 2, and the level select shows it usable, level 3 locked.
  EXPECT_EQ(d["prefs"]["levelMenuMo"], 2);
  const Json* select = snapshot(d, "levelSelect");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ((*select)["scene"], "levelMenuB");
  EXPECT_EQ((*select)["buttons"]["canvas/level1"], true);
  EXPECT_EQ((*select)["buttons"]["canvas/level2"], true);
  EXPECT_EQ((*select)["buttons"]["canvas/level3"], false);
  for (auto& l : d["log"]) EXPECT_EQ(l["channel"], "info") << l["text"];

  // A fresh process with the same preference file: level 2 is still released.
  auto again = common("second.json");
  again.insert(again.end(), {"--scene", "levelMenuB", "--frames", "5"});
  ASSERT_EQ(runChild(again), 0);
  Json e = readJson(dir / "second.json");
  EXPECT_EQ(e["buttons"]["canvas/level2"], true);
  EXPECT_EQ(e["buttons"]["canvas/level3"], false);
  EXPECT_EQ(e["images"]["canvas/level2Lock"], false);
  EXPECT_EQ(e["images"]["canvas/level3Lock"], true);
}

}  // namespace
