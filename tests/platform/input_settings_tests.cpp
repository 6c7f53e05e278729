// Reading assets/input.json: the committed file, the built-in defaults, and bad entries.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"

namespace platform {
namespace {

// Checks how input settings are read from JSON, first as text through InputSettings::parse() and
// then from disk through InputSystem::loadSettings(). sameSetting() compares the committed file
// with the built-in defaults entry by entry, and the parse tests check the resulting fields and
// the exact error texts. The InputSettingsLoad fixture writes small files to a temporary folder
// and checks which settings end up in use and what is logged.
bool sameSetting(const AxisSetting& a, const AxisSetting& b) {
  // The gamepad and mouse axis numbers count only for the kind that uses them, so a leftover value
  // in an entry of another kind is no difference. A field added to AxisSetting must be added here
  // too, or the committed file could differ in it unnoticed.
  return a.name == b.name && a.kind == b.kind && a.positive == b.positive && a.negative == b.negative &&
         (a.kind != AxisKind::Gamepad || a.gamepadAxis == b.gamepadAxis) &&
         (a.kind != AxisKind::Mouse || a.mouseAxis == b.mouseAxis) && a.sensitivity == b.sensitivity && a.gravity == b.gravity &&
         a.dead == b.dead && a.snap == b.snap && a.invert == b.invert;
}

std::string assetsDir() {
  // The environment variable wins over the source path, which is fixed at compile time and only
  // works while the source tree is still at that place.
  if (const char* dir = std::getenv("SKIDLINE_ASSETS")) return dir;
  // tests/platform/this file -> the repository's assets folder
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "assets").string();
}

// Entries are compared by position, so a change to the defaults needs the same change in
// assets/input.json, in the same order.
TEST(InputSettingsFile, TheCommittedFileMatchesTheBuiltInDefaults) {
  std::ifstream in(assetsDir() + "/input.json");
  ASSERT_TRUE(in) << assetsDir();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  InputSettings parsed;
  std::string error;
  ASSERT_TRUE(InputSettings::parse(text, "input.json", parsed, error)) << error;
  InputSettings defaults = InputSettings::defaults();
  // The loop indexes both lists with one counter, so unequal sizes must stop the test first.
  ASSERT_EQ(parsed.axes.size(), defaults.axes.size());
  for (size_t i = 0; i < parsed.axes.size(); ++i)
    EXPECT_TRUE(sameSetting(parsed.axes[i], defaults.axes[i])) << "entry " << i << " " << defaults.axes[i].name;
}

// A key field takes one name or a list of names, and two entries may share a name, as "Steer" does
// here with keys and a stick. Both stay separate entries in file order.
TEST(InputSettingsFile, ReadsEveryField) {
  const char* text = R"({"axes": [
    {"name": "Steer", "positive": "e", "negative": ["q", "joystick button 4"], "sensitivity": 2,
     "gravity": 4, "snap": true, "invert": true, "dead": 0.1},
    {"name": "Steer", "kind": "gamepad", "gamepadAxis": 2},
    {"name": "Look", "kind": "mouse", "mouseAxis": "wheel", "sensitivity": 0.5}]})";
  InputSettings s;
  std::string error;
  ASSERT_TRUE(InputSettings::parse(text, "input.json", s, error)) << error;
  // Stops before the indexing below if an entry was dropped or merged.
  ASSERT_EQ(s.axes.size(), 3u);
  const AxisSetting& keys = s.axes[0];
  EXPECT_EQ(keys.positive, std::vector<KeyCode>{KeyCode::E});
  EXPECT_EQ(keys.negative, (std::vector<KeyCode>{KeyCode::Q, KeyCode::JoystickButton4}));
  EXPECT_EQ(keys.sensitivity, 2);
  EXPECT_EQ(keys.gravity, 4);
  EXPECT_TRUE(keys.snap);
  EXPECT_TRUE(keys.invert);
  // 0.1 has no exact binary form, so this is compared with a tolerance, while 2, 4 and 0.5 are
  // exact.
  EXPECT_FLOAT_EQ(keys.dead, 0.1f);
  EXPECT_EQ(s.axes[1].kind, AxisKind::Gamepad);
  EXPECT_EQ(s.axes[1].gamepadAxis, 2);
  EXPECT_FLOAT_EQ(s.axes[1].dead, 0.19f);  // the usual stick dead zone
  EXPECT_EQ(s.axes[2].mouseAxis, MouseAxis::Wheel);
  EXPECT_EQ(s.axes[2].sensitivity, 0.5f);
}

TEST(InputSettingsFile, BadEntriesNameTheFileTheEntryAndTheField) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A message gives the file, the entry's index counted from 0, its name once that is known, and
  // the field. In the "stick" case the first entry is fine, so the error names axes[1] 'B'. An
  // entry without a name is given by its index alone. Axis 8 is the first number past the allowed
  // 0 to 7.
  const Case cases[] = {
      {"{", "f.json: not valid JSON"},
      {"[]", "f.json: field 'axes' must be a list of axis entries"},
      {R"({"axes": {}})", "f.json: field 'axes' must be a list of axis entries"},
      {R"({"axes": [3]})", "f.json: axes[0]: an entry must be an object"},
      {R"({"axes": [{"positive": "a"}]})", "f.json: axes[0], field 'name': must be a non-empty string"},
      {R"({"axes": [{"name": "Jump", "positive": "spacebar"}]})",
       "f.json: axes[0] 'Jump', field 'positive': 'spacebar' is not a key name"},
      {R"({"axes": [{"name": "A", "positive": "a"}, {"name": "B", "kind": "stick"}]})",
       "f.json: axes[1] 'B', field 'kind': 'stick' is not \"keys\", \"gamepad\" or \"mouse\""},
      {R"({"axes": [{"name": "A", "positive": "a", "sensitivty": 3}]})",
       "f.json: axes[0] 'A', field 'sensitivty': is not an input setting field"},
      {R"({"axes": [{"name": "A", "positive": "a", "gravity": -1}]})",
       "f.json: axes[0] 'A', field 'gravity': must be 0 or more (at most 1000000)"},
      {R"({"axes": [{"name": "A", "positive": "a", "snap": 1}]})", "f.json: axes[0] 'A', field 'snap': must be true or false"},
      {R"({"axes": [{"name": "A"}]})",
       "f.json: axes[0] 'A', field 'positive': a keys entry needs at least one positive or negative key"},
      {R"({"axes": [{"name": "A", "kind": "gamepad"}]})",
       "f.json: axes[0] 'A', field 'gamepadAxis': is required for kind \"gamepad\""},
      {R"({"axes": [{"name": "A", "kind": "gamepad", "gamepadAxis": 8}]})",
       "f.json: axes[0] 'A', field 'gamepadAxis': must be a whole number from 0 to 7"},
      {R"({"axes": [{"name": "A", "kind": "gamepad", "gamepadAxis": 1, "positive": "a"}]})",
       "f.json: axes[0] 'A', field 'positive': keys belong to kind \"keys\", not \"gamepad\""},
      {R"({"axes": [{"name": "A", "kind": "mouse", "mouseAxis": "z"}]})",
       "f.json: axes[0] 'A', field 'mouseAxis': must be \"x\", \"y\" or \"wheel\""},
      {R"({"axes": [{"name": "A", "positive": [1]}]})",
       "f.json: axes[0] 'A', field 'positive': must be a key name or a list of key names"},
  };
  for (const Case& c : cases) {
    // Starting from the full defaults lets the size check below notice a parse that clears or
    // fills the list before it fails, for instance after the valid entry 'A' that comes before the
    // bad 'B'.
    InputSettings s = InputSettings::defaults();
    std::string error;
    EXPECT_FALSE(InputSettings::parse(c.text, "f.json", s, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    EXPECT_EQ(s.axes.size(), InputSettings::defaults().axes.size()) << "a failed parse leaves the settings alone";
  }
}

class InputSettingsLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    // The process id keeps test processes that run at the same time from overwriting or deleting
    // each other's input.json.
    dir = std::filesystem::temp_directory_path() / ("skidline_input_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  // Removes the folder with everything in it, so no test may rely on a file written by another.
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string write(const std::string& text) {
    auto path = (dir / "input.json").string();
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned. A second call in the same test replaces the first file.
    std::ofstream(path) << text;
    return path;
  }
  std::filesystem::path dir;
};

TEST_F(InputSettingsLoad, AGoodFileReplacesTheDefaults) {
  InputSystem input;
  EXPECT_TRUE(input.loadSettings(write(R"({"axes": [{"name": "Horn", "positive": "h"}]})")));
  // This check has to come before the read of "Jump" below: asking for a button that is not set up
  // logs an error of its own.
  EXPECT_TRUE(Log::entries().empty());
  input.setKey(KeyCode::H, true);
  input.beginFrame(0.1f);
  // "Horn" exists only in the file, so the press proves that the loaded entries are in use, and
  // its positive key also serves as a button.
  EXPECT_TRUE(Input::getButtonDown("Horn"));
  EXPECT_FALSE(Input::getButton("Jump"));  // the defaults are gone
}

TEST_F(InputSettingsLoad, ABadFileKeepsTheDefaultsWithOneError) {
  InputSystem input(InputSettings{});
  // The first entry is valid and the second lacks its mouseAxis. A file is taken as a whole or not
  // at all, so the good "Jump" entry is not kept either.
  std::string path = write(R"({"axes": [{"name": "Jump", "positive": "space"}, {"name": "X", "kind": "mouse"}]})");
  EXPECT_FALSE(input.loadSettings(path));
  // Entry 0 is read next, so an empty log must stop the test here.
  ASSERT_EQ(Log::entries().size(), 1u);
  // The logged text wraps the parser's own error, which begins with the path, and adds which
  // settings are used instead.
  EXPECT_EQ(Log::entries()[0].text, "Input settings " + path +
                                        ": axes[1] 'X', field 'mouseAxis': is required for kind \"mouse\"; using the "
                                        "built-in input settings");
  // The system was built with InputSettings{}, yet the count must be that of defaults(): a failed
  // load ends on the built-in settings.
  EXPECT_EQ(input.settings().axes.size(), InputSettings::defaults().axes.size());
}

TEST_F(InputSettingsLoad, AMissingFileIsOneError) {
  InputSystem input;
  EXPECT_FALSE(input.loadSettings((dir / "absent.json").string()));
  ASSERT_EQ(Log::entries().size(), 1u);
  // Only the end of the path and the reason are looked for, because the folder in front of them
  // differs from run to run.
  EXPECT_NE(Log::entries()[0].text.find("absent.json: cannot be read"), std::string::npos);
}

}  // namespace
}  // namespace platform
