// The player's settings file: every way a file can be found, each keeps the game going with
// every usable entry, and writes never leave a half-written file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/log_file.h"
#include "platform/data/player_settings.h"
#include "support/temp_assets.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives empty text both for an empty file and for one that cannot be opened.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t countChannel(LogChannel c) {
  size_t n = 0;
  for (const LogEntry& e : Log::entries()) n += e.channel == c;
  return n;
}

// One way the settings file can be found, and what must come of it: the values read, the messages
// logged, and whether the old file is set aside and a change can be written.
struct FileCase {
  const char* name;
  // Null and "" are different cases: no file at all, and a file with nothing in it.
  const char* content;  // nullptr: no file
  enum Access { Open, ReadOnlyFolder, ReadOnlyFile } access;
  float masterVolume;       // what reading it gives
  std::string speedUnit;    //
  std::string throttleKey;  // "" when no binding is kept
  size_t warnings, errors;  // logged while opening and saving once
  bool keptAside;           // the file as it was is in settings.json.corrupt
  bool saved;               // a change is written
};

class SettingsFileCases : public ::testing::TestWithParam<FileCase> {};

// Sets up the file as the case describes, opens it, checks the values, changes one setting and
// saves. Where saving works, the file is opened again to see that the change arrived and the older
// entries are still there.
TEST_P(SettingsFileCases, KeepsEveryValidEntryAndTheGameGoing) {
  const FileCase& c = GetParam();
  Log::setEcho(false);
  Log::clear();
  testsupport::TempAssets dir;
  std::string file = dir.path("skidline/settings.json");
  if (c.content) dir.write("skidline/settings.json", c.content);
  // The content has to be written first; afterwards the mode forbids it.
  if (c.access == FileCase::ReadOnlyFile) ::chmod(file.c_str(), 0444);
  if (c.access == FileCase::ReadOnlyFolder) {
    // Likewise, the folder is made before its write permission is taken away.
    fs::create_directories(dir.path("skidline"));
    ::chmod(dir.path("skidline").c_str(), 0555);
    // The superuser writes into read-only folders; a folder that cannot be made stands in.
    if (std::ofstream(dir.path("skidline/probe"))) {
      // The probe could be written, so the permission does not hold here; it is removed again and
      // a path under /proc is used, where no folder can be made.
      fs::remove(dir.path("skidline/probe"));
      file = "/proc/skidline-no-such-folder/settings.json";
    }
  }
  {
    PlayerSettings s(file);
    EXPECT_FLOAT_EQ(s.getFloat("masterVolume"), c.masterVolume);
    EXPECT_EQ(s.getString("speedUnit"), c.speedUnit);
    // The binding is null when none was kept, hence the test before reading its key.
    EXPECT_EQ(s.binding("throttle") ? s.binding("throttle")->key : "", c.throttleKey);
    EXPECT_EQ(s.getFloat("fieldOfView"), 60.0f);  // never written: the default
    EXPECT_EQ(fs::exists(fs::path(file).string() + ".corrupt"), c.keptAside);
    if (c.keptAside && c.content) { EXPECT_EQ(readFile(file + ".corrupt"), c.content); }
    // A change is accepted in memory even where it cannot be saved.
    ASSERT_TRUE(s.set("effectsVolume", 0.25f));
    EXPECT_EQ(s.save(), c.saved);
    // Where the first save failed, a second must fail too; where saving works, this passes either
    // way.
    EXPECT_FALSE(s.save() && !c.saved);
    EXPECT_FLOAT_EQ(s.getFloat("effectsVolume"), 0.25f);  // kept in memory either way
  }
  // The counts cover the opening and both saves, so in the read-only folder two failed saves still
  // give just one error.
  EXPECT_EQ(countChannel(LogChannel::Warning), c.warnings);
  EXPECT_EQ(countChannel(LogChannel::Error), c.errors);
  if (c.saved) {
    PlayerSettings again(file);
    EXPECT_FLOAT_EQ(again.getFloat("effectsVolume"), 0.25f);
    // Saving one changed value must not drop the entries that were read before it.
    EXPECT_FLOAT_EQ(again.getFloat("masterVolume"), c.masterVolume);
    EXPECT_EQ(again.binding("throttle") ? again.binding("throttle")->key : "", c.throttleKey);
    for (auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  if (c.access == FileCase::ReadOnlyFile) { EXPECT_EQ(readFile(file), c.content); }  // never written over
  // Gives write permission back, without which the entries in the folder could not be deleted.
  if (c.access == FileCase::ReadOnlyFolder) ::chmod(dir.path("skidline").c_str(), 0755);
}

const char* kGood = R"({"masterVolume": 0.5, "speedUnit": "mph", "bindings": {"throttle": {"key": "i"}}})";

// An empty file is treated like a missing one, with no warning and no copy. A file with some
// unusable entries is set aside whole, yet its good ones are kept: volume 0.5 and key "i" stay
// while "furlongs" falls back to km/h, all under one warning. A volume of 7 gives the default 1.0.
// A read-only file is not set aside, and costs two warnings instead of one.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileCases,
    ::testing::Values(FileCase{"missing", nullptr, FileCase::Open, 1.0f, "km/h", "", 0, 0, false, true},
                      FileCase{"empty", "", FileCase::Open, 1.0f, "km/h", "", 0, 0, false, true},
                      FileCase{"good", kGood, FileCase::Open, 0.5f, "mph", "i", 0, 0, false, true},
                      FileCase{"corrupt", "{\"masterVolume\": 0.5, \"speedU", FileCase::Open, 1.0f, "km/h", "", 1, 0, true, true},
                      FileCase{"notAnObject", "[1, 2]", FileCase::Open, 1.0f, "km/h", "", 1, 0, true, true},
                      FileCase{"oneWrongAmongGood",
                               R"({"masterVolume": 0.5, "speedUnit": "furlongs", "bindings": {"throttle": {"key": "i"},
                     "brake": {"key": "no such key"}}, "fullScreen": "yes", "window": {"width": 9}})",
                               FileCase::Open, 0.5f, "km/h", "i", 1, 0, true, true},
                      FileCase{"outOfRange", R"({"masterVolume": 7, "speedUnit": "mph"})", FileCase::Open, 1.0f, "mph", "", 1, 0,
                               true, true},
                      FileCase{"readOnlyFile", R"({"masterVolume": 0.5, "speedUnit": "furlongs"})", FileCase::ReadOnlyFile, 0.5f,
                               "km/h", "", 2, 0, false, false},
                      FileCase{"readOnlyFolder", nullptr, FileCase::ReadOnlyFolder, 1.0f, "km/h", "", 0, 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerSettings, RefusesValuesOutsideTheirRangeAndUnknownNames) {
  PlayerSettings s;
  // A value out of range, of the wrong kind or not among the choices is refused and not adjusted;
  // the volume checked below is still its default.
  EXPECT_FALSE(s.set("masterVolume", 1.5f));
  EXPECT_FALSE(s.set("masterVolume", std::string("loud")));
  EXPECT_FALSE(s.set("speedUnit", std::string("knots")));
  EXPECT_FALSE(s.set("noSuchThing", true));
  EXPECT_TRUE(s.set("speedUnit", std::string("mph")));
  EXPECT_FLOAT_EQ(s.getFloat("masterVolume"), 1.0f);
  EXPECT_TRUE(s.set("masterVolume", 0.7f));
  // 0.7 has no exact float form; widened to double and printed in full it would read about
  // 0.699999988.
  EXPECT_NE(s.text().find("\"masterVolume\": 0.7,"), std::string::npos) << "the file reads as the player set it";
  // The accepted forms are a button up to 19, or an axis up to 5 followed by its direction; "axis
  // 1" fails for lack of a sign.
  EXPECT_TRUE(PlayerSettings::validPadText("axis 5+"));
  EXPECT_TRUE(PlayerSettings::validPadText("button 19"));
  EXPECT_FALSE(PlayerSettings::validPadText("button 20"));
  EXPECT_FALSE(PlayerSettings::validPadText("axis 6+"));
  EXPECT_FALSE(PlayerSettings::validPadText("axis 1"));
}

TEST(PlayerSettings, WindowPlaceSurvivesAReopen) {
  testsupport::TempAssets dir;
  std::string file = dir.path("settings.json");
  {
    PlayerSettings s(file);
    // The order is x, y, width, height. A negative position is valid and has to come back
    // unchanged.
    s.setWindow({40, -10, 1024, 600});
    ASSERT_TRUE(s.save());
  }
  PlayerSettings s(file);
  EXPECT_EQ(s.window().x, 40);
  EXPECT_EQ(s.window().y, -10);
  EXPECT_EQ(s.window().width, 1024);
  EXPECT_EQ(s.window().height, 600);
}

TEST(LogFile, KeepsTheLastRunAndThePreviousOne) {
  testsupport::TempAssets dir;
  for (const char* run : {"first", "second", "third"}) {
    // Made anew in each round, so one run's log is finished with before the next one opens the
    // folder.
    LogFile f;
    ASSERT_TRUE(f.open(dir.path("state")));
    f.write({3, LogChannel::Warning, std::string(run) + " run"});
  }
  // The third run has the main file, the second was moved to ".1", and the first is gone: two runs
  // are kept, not a growing row.
  EXPECT_EQ(readFile(dir.path("state/skidline.log")), "3 [warning] third run\n");
  EXPECT_EQ(readFile(dir.path("state/skidline.log.1")), "3 [warning] second run\n");
  EXPECT_FALSE(fs::exists(dir.path("state/skidline.log.2")));
}

}  // namespace
