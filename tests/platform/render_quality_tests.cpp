// Quality levels: built-in defaults, the assets file and its errors, and level changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/render/quality_settings.h"

using namespace platform;

namespace {

// Gives each test an empty folder for quality.json and a cleared log, then loads the settings from
// it. The settings are global, so TearDown puts the built-in levels back for whatever test runs
// next in the process.
struct QualityFiles : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("skidline_quality_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    QualitySettings::setLevels(QualitySettings::builtInLevels(), 3);
  }
  // The temporary stream closes at the end of the statement, so the text is fully on disk before a
  // test calls load().
  void write(const std::string& text) { std::ofstream(dir / "quality.json") << text; }
  bool errorMentions(const std::string& what) {
    for (auto& e : Log::entries())
      if (e.text.find(what) != std::string::npos) return true;
    return false;
  }
};

TEST_F(QualityFiles, WithoutAFileTheBuiltInLevelsServe) {
  // No file was written, and that counts as success rather than as an error.
  EXPECT_TRUE(QualitySettings::load(dir.string()));
  std::vector<std::string> expected{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
  EXPECT_EQ(QualitySettings::names(), expected);
  EXPECT_EQ(QualitySettings::levels().front().renderScale, 0.5f);
  EXPECT_FALSE(QualitySettings::levels().front().shadows);
  EXPECT_TRUE(QualitySettings::levels().back().shadows);
}

TEST_F(QualityFiles, TheCommittedFileReads) {
  const char* env = std::getenv("SKIDLINE_ASSETS");
  // The environment variable wins. Otherwise the folder is found from this source file's path, two
  // levels up from tests/platform, which needs the sources to be present at run time.
  std::filesystem::path assets =
      env ? std::filesystem::path(env) : std::filesystem::path(__FILE__).parent_path() / "../../assets";
  EXPECT_TRUE(QualitySettings::load(assets.string()));
  EXPECT_EQ(QualitySettings::count(), 6);
  // An empty log is the stricter check: load() could return true and still have logged a
  // complaint.
  EXPECT_TRUE(Log::entries().empty());
}

TEST_F(QualityFiles, ReadsLevelsAndDefaultAndKeepsValuesInRange) {
  write(R"({"default": 1, "levels": [
      {"name": "Fast", "renderScale": 0.1, "shadows": false, "particleBudget": -5},
      {"name": "Pretty", "renderScale": 3, "antiAliasing": 3, "drawDistance": 250}]})");
  EXPECT_TRUE(QualitySettings::load(dir.string()));
  ASSERT_EQ(QualitySettings::count(), 2);
  EXPECT_EQ(QualitySettings::getQualityLevel(), 1);
  // Out-of-range numbers are pulled to the nearest limit and do not fail the load: scale 0.1
  // becomes 0.5 and 3 becomes 1.0, a budget of -5 becomes 0. Antialiasing 3 drops to 2 samples.
  EXPECT_EQ(QualitySettings::levels()[0].renderScale, 0.5f);
  EXPECT_EQ(QualitySettings::levels()[0].particleBudget, 0);
  EXPECT_EQ(QualitySettings::levels()[1].renderScale, 1.0f);
  EXPECT_EQ(QualitySettings::levels()[1].antiAliasing, 2);
  // The file's default of 1 selects the second level, so current() is "Pretty".
  EXPECT_EQ(QualitySettings::current().drawDistance, 250);
}

TEST_F(QualityFiles, BadFilesNameFileAndFieldAndKeepTheDefaults) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  // Each text breaks one rule, and field errors must give the level's index counted from 0. In the
  // last case a default of 4 is out of range because the file has a single level.
  const Case cases[] = {
      {"{not json", "not valid JSON"},
      {"[1]", "not a JSON object"},
      {R"({"levels": []})", "levels"},
      {R"({"levels": [{"name": "A", "renderScale": "big"}]})", "levels[0]: renderScale"},
      {R"({"levels": [{"name": "A"}, {"shadows": true}]})", "levels[1]: name"},
      {R"({"levels": [{"name": "A", "colour": 1}]})", "unknown field 'colour'"},
      {R"({"default": 4, "levels": [{"name": "A"}]})", "default"},
  };
  for (const Case& c : cases) {
    // Without this, a message from an earlier round could satisfy the checks of a later one.
    Log::clear();
    write(c.text);
    EXPECT_FALSE(QualitySettings::load(dir.string())) << c.text;
    EXPECT_TRUE(errorMentions("quality.json")) << c.text;
    EXPECT_TRUE(errorMentions(c.mentions)) << c.text;
    // The six built-in levels remain: a bad file is refused whole, even when its first level is
    // good.
    EXPECT_EQ(QualitySettings::count(), 6) << c.text;
  }
}

TEST_F(QualityFiles, SettingALevelClampsAndCountsTheChange) {
  QualitySettings::load(dir.string());
  // The counter is global and other tests move it, so only the difference is checked.
  unsigned long before = QualitySettings::changeCount();
  QualitySettings::setQualityLevel(2);
  EXPECT_EQ(QualitySettings::getQualityLevel(), 2);
  EXPECT_EQ(QualitySettings::current().name, "Medium");
  // 99 is clamped to 5, the last of six levels, and -3 below to 0. Clamped calls still count as
  // changes, which makes three in all.
  QualitySettings::setQualityLevel(99, false);
  EXPECT_EQ(QualitySettings::getQualityLevel(), 5);
  QualitySettings::setQualityLevel(-3);
  EXPECT_EQ(QualitySettings::getQualityLevel(), 0);
  EXPECT_EQ(QualitySettings::changeCount(), before + 3);
}

}  // namespace
