// The headless runner: options, exit statuses, script events, the dump and its repeatability.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "data_probe_components.h"
#include "platform/app/dump.h"
#include "platform/app/options.h"
#include "platform/app/runner.h"
#include "platform/core/log.h"
#include "support/temp_assets.h"

using namespace platform;
using Json = nlohmann::json;

namespace {

// Opens in binary mode so that two dumps can be compared byte for byte. A path that can't be
// opened gives an empty string here, which dump() then fails to parse as JSON.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives each test a fresh folder with a three-scene build list and runs the real entry point
// in-process, so tests judge a run by its exit status, its dump file and the probe's journal.
struct RunnerTest : ::testing::Test {
  void SetUp() override {
    Log::setEcho(false);
    // Order matters: a run without --scene starts in the first entry, menu, and a numeric --scene
    // counts from 0, so "1" means level.
    assets.write("build.json", R"(["menu", "level", "broken"])");
    // Both children are named Item on purpose. Paths must tell them apart, so the first is
    // Menu/Item and the second Menu/Item[1]; the first is also inactive, to show up in the active
    // flags.
    assets.write("scenes/menu.json", R"({"objects": [
      {"id": "menu", "name": "Menu", "tag": "MenuTag", "position": [1, 2, 3], "rotation": [0, 90, 0],
       "components": [{"type": "Tests.TestProbe"}]},
      {"id": "item", "name": "Item", "parent": "menu", "active": false},
      {"id": "item2", "name": "Item", "parent": "menu"}]})");
    assets.write("scenes/level.json",
                 R"({"objects": [{"id": "car", "tag": "Player", "components": [{"type": "Tests.TestProbe"}]}]})");
    // The scene is in the build list but gives text for the numeric speed field, so asking for it
    // is accepted and the failure comes only when it is loaded.
    assets.write("scenes/broken.json",
                 R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "speed": "fast"}]}]})");
    // The journal is static and outlives each test. Without clearing it, a test that compares it
    // exactly would also see calls made by earlier tests. It is not cleared between two runs
    // inside one test.
    probes::TestProbe::journal().clear();
  }

  // Runs the executable's main with these arguments (plus the assets folder and a prefs file).
  int run(std::vector<std::string> args) {
    // Owns the text of every argument. The pointers collected below point into these strings, so
    // the vector must be complete before they are taken and must live until runMain returns. The
    // prefs file sits in the assets folder, so runs within one test share it.
    std::vector<std::string> all{"skidline", "--headless", "--assets", assets.dir(), "--prefs", assets.path("prefs.json")};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<const char*> argv;
    for (auto& a : all) argv.push_back(a.c_str());
    return runMain(static_cast<int>(argv.size()), argv.data());
  }
  // Writes the script to a fixed name and returns its path for --input. A second call in the same
  // test replaces the first script.
  std::string script(const std::string& text) {
    assets.write("script.json", text);
    return assets.path("script.json");
  }
  // Reads the file left by the latest run that dumped to dump.json. A missing or malformed file
  // makes the parse throw, which fails the test.
  Json dump() { return Json::parse(readFile(assets.path("dump.json"))); }

  testsupport::TempAssets assets;
};

TEST(RunnerOptions, ReadsEveryOptionAndRefusesBadOnes) {
  // Takes the arguments by value so that it can put a program name in front, the place where argv
  // holds it; the cases below then list just the options.
  auto parse = [](std::vector<const char*> args, RunnerOptions& o, std::string& e) {
    args.insert(args.begin(), "skidline");
    return parseOptions(static_cast<int>(args.size()), args.data(), o, e);
  };
  RunnerOptions o;
  std::string e;
  ASSERT_TRUE(
      parse({"--headless", "--assets", "A",       "--scene", "level",          "--frames", "12",     "--dt",         "0.01",
             "--fixed-dt", "0.005",    "--input", "i.json",  "--autopilot",    "--dump",   "d.json", "--screenshot", "s.png",
             "--prefs",    "p.json",   "--seed",  "7",       "--startup-times"},
            o, e))
      << e;
  EXPECT_TRUE(o.headlessAsked);
  EXPECT_EQ(o.run.assetsDir, "A");
  EXPECT_EQ(o.scene, "level");
  EXPECT_EQ(o.frames, 12);
  EXPECT_DOUBLE_EQ(o.dt, 0.01);
  EXPECT_DOUBLE_EQ(o.fixedDt, 0.005);
  EXPECT_EQ(o.input, "i.json");
  EXPECT_TRUE(o.run.autopilot);
  EXPECT_EQ(o.dump, "d.json");
  EXPECT_EQ(o.screenshot, "s.png");
  EXPECT_EQ(o.prefs, "p.json");
  EXPECT_EQ(o.run.seed, 7u);
  EXPECT_TRUE(o.startupTimes);
  // An untouched object shows the defaults, here 600 frames, apart from anything the parse above
  // has set.
  RunnerOptions d;
  EXPECT_EQ(d.frames, 600);
  EXPECT_FALSE(d.startupTimes);
  // One case per kind of refusal: a value left out, a negative or non-numeric count, --frames
  // together with --seconds, a zero or not-a-number step, a fixed step of 5 where 0.005 was
  // accepted, a negative seed, an unknown option, an infinite duration and an empty scene name.
  const std::vector<std::vector<const char*>> bad = {
      {"--frames"},  {"--frames", "-1"},   {"--frames", "ten"}, {"--frames", "1", "--seconds", "2"},
      {"--dt", "0"}, {"--dt", "nan"},      {"--fixed-dt", "5"}, {"--seed", "-3"},
      {"--bogus"},   {"--seconds", "inf"}, {"--scene", ""}};
  for (auto& args : bad) {
    // Options and error text are new for each case, so a message left by an earlier refusal can't
    // satisfy the check for a later one.
    RunnerOptions x;
    std::string err;
    EXPECT_FALSE(parse(args, x, err)) << args[0];
    EXPECT_FALSE(err.empty());
  }
}

// Status 0 is a finished run, 2 a command line or input script that can't be used, and 1 a start
// scene that can't be loaded.
TEST_F(RunnerTest, ExitStatuses) {
  EXPECT_EQ(run({"--frames", "2"}), 0);
  EXPECT_EQ(run({"--frames", "oops"}), 2);
  EXPECT_EQ(run({"--input", assets.path("missing.json")}), 2);
  // The file exists and is valid JSON, but the event has a key the runner doesn't accept. That
  // counts as bad input, status 2, just like a missing script file.
  EXPECT_EQ(run({"--input", script("[{\"frame\": 1, \"jump\": true}]")}), 2);
  // The dump is written even though the run ends with 1, which is what lets the checks below read
  // the reason for the failure.
  EXPECT_EQ(run({"--scene", "broken", "--frames", "1", "--dump", assets.path("dump.json")}), 1);
  // The failed first load is in the dump's log, with the file, object and field.
  Json d = dump();
  ASSERT_EQ(d["log"].size(), 1u);
  std::string text = d["log"][0]["text"];
  EXPECT_NE(text.find("scenes/broken.json"), std::string::npos);
  EXPECT_NE(text.find("'car'"), std::string::npos);
  EXPECT_NE(text.find("Tests.TestProbe.speed"), std::string::npos);
  EXPECT_EQ(run({"--scene", "nowhere", "--frames", "1"}), 1);
  // The build list has three entries, 0 to 2, so index 7 names no scene and fails like an unknown
  // name.
  EXPECT_EQ(run({"--scene", "7", "--frames", "1"}), 1);
}

// Covers one call for each kind of argument (none, text, number, boolean, object reference), then
// two that can't be carried out: text for a number, and an object that doesn't exist. Six frames
// are enough to get past the last event, in frame 4.
TEST_F(RunnerTest, CallEventsRunOperationsWithTheirArguments) {
  std::string s = script(R"([
    {"frame": 1, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Ping"}},
    {"frame": 1, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Say", "arg": "hi"}},
    {"frame": 2, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Count", "arg": 3}},
    {"frame": 2, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Toggle", "arg": false}},
    {"frame": 3, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Aim", "arg": {"ref": "Menu/Item[1]"}}},
    {"frame": 3, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Count", "arg": "x"}},
    {"frame": 4, "call": {"object": "Nobody", "component": "Tests.TestProbe", "method": "Ping"}}])");
  // Status 0 is part of the rule: a call that fails while the run is going is logged and the run
  // continues.
  ASSERT_EQ(run({"--frames", "6", "--input", s, "--dump", assets.path("dump.json")}), 0);
  // Seven events give five entries, in script order also within one frame. The Count call with "x"
  // is absent, so a wrong argument stops the call before it reaches the component. Aim reports the
  // target's name, Item, without the index used to find it.
  EXPECT_EQ(probes::TestProbe::journal(),
            (std::vector<std::string>{"Menu.Ping", "Menu.Say:hi", "Menu.Count:3", "Menu.Toggle:false", "Menu.Aim:Item"}));
  Json log = dump()["log"];
  // One entry for each failed call, stamped with the frame of its event: 3 for the wrong argument
  // and 4 for the unknown object.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0]["frame"], 3);
  EXPECT_NE(log[0]["text"].get<std::string>().find("Count"), std::string::npos);
  EXPECT_EQ(log[1]["frame"], 4);
  EXPECT_NE(log[1]["text"].get<std::string>().find("Nobody"), std::string::npos);
}

TEST_F(RunnerTest, TheDumpHoldsEveryFieldWithItsMeaning) {
  // The script goes through three outcomes of a load: a name outside the build list, a listed
  // scene that fails to load, and one that works. The calls up to frame 5 address Menu, which must
  // therefore survive both failed loads; the last addresses car, which exists only once level is
  // in place.
  std::string s = script(R"([
    {"frame": 2, "dump": "before"},
    {"frame": 2, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Load", "arg": "nowhere"}},
    {"frame": 3, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Load", "arg": "broken"}},
    {"frame": 4, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Save", "arg": 5}},
    {"frame": 4, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Open", "arg": "https://example.com"}},
    {"frame": 5, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Load", "arg": "level"}},
    {"frame": 7, "call": {"object": "car", "component": "Tests.TestProbe", "method": "Quit"}}])");
  // Asks for 20 frames so that the end at frame 8 can come only from Quit.
  ASSERT_EQ(run({"--frames", "20", "--dt", "0.05", "--input", s, "--dump", assets.path("dump.json")}), 0);
  Json d = dump();
  // Quit ends the run after the frame that asked for it.
  EXPECT_EQ(d["frame"], 8);
  // 8 frames of 0.05 s. The comparison is exact, so the time must be written without the noise of
  // repeated addition.
  EXPECT_EQ(d["time"], 0.4);
  EXPECT_EQ(d["timeScale"], 1);
  EXPECT_EQ(d["quit"], true);
  EXPECT_EQ(d["scene"], "level");
  EXPECT_EQ(d["openScenes"], Json::array({"level"}));
  // Requests are recorded whether or not they succeed, the start scene included. "refused" tells
  // only whether the request was turned down at once: nowhere is, while broken is accepted and
  // fails later.
  EXPECT_EQ(d["loadRequests"], Json::parse(R"([
    {"frame": 0, "scene": "menu", "way": "direct", "refused": false},
    {"frame": 2, "scene": "nowhere", "way": "direct", "refused": true},
    {"frame": 3, "scene": "broken", "way": "direct", "refused": false},
    {"frame": 5, "scene": "level", "way": "direct", "refused": false}])"));
  // A load the script asks for before a frame is applied at the start of that frame.
  EXPECT_EQ(d["sceneHistory"], Json::parse(R"([{"frame": 0, "scene": "menu"}, {"frame": 5, "scene": "level"}])"));
  ASSERT_EQ(d["log"].size(), 2u);
  EXPECT_EQ(d["log"][0], Json::parse(R"({"frame": 2, "channel": "error", "text": "Scene 'nowhere' is not in the build list"})"));
  EXPECT_EQ(d["log"][1]["frame"], 3);  // the broken scene fails when it is applied, and menu goes on
  EXPECT_NE(d["log"][1]["text"].get<std::string>().find("Tests.TestProbe.speed"), std::string::npos);
  // Save with 5 in frame 4 must still be there at the end, after the scene that made the call has
  // been replaced.
  EXPECT_EQ(d["prefs"], Json::parse(R"({"probe": 5})"));
  EXPECT_EQ(d["opened"], Json::array({"https://example.com"}));
  // Nothing of menu is left after the load. The scene file gives car no name, so its id serves as
  // its path.
  EXPECT_EQ(d["objects"], Json::parse(R"([{"path": "car", "active": true, "activeInHierarchy": true, "tag": "Player",
    "position": [0, 0, 0], "rotation": [0, 0, 0], "components": ["Tests.TestProbe"]}])"));
  EXPECT_TRUE(d["screenshots"].is_array());
  // The snapshot shows the state at the start of its frame.
  ASSERT_EQ(d["snapshots"].size(), 1u);
  // The snapshot was asked for in frame 2, so it must still show menu, although the run ends in
  // level.
  Json snap = d["snapshots"][0];
  EXPECT_EQ(snap["label"], "before");
  EXPECT_EQ(snap["frame"], 2);
  EXPECT_EQ(snap["scene"], "menu");
  // The children are authored without a position or rotation yet show the parent's values, so the
  // dump gives world values. Just the second of two equal names gets an index, and an object
  // without a tag is written as "Untagged".
  EXPECT_EQ(snap["objects"], Json::parse(R"([
    {"path": "Menu", "active": true, "activeInHierarchy": true, "tag": "MenuTag", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": ["Tests.TestProbe"]},
    {"path": "Menu/Item", "active": false, "activeInHierarchy": false, "tag": "Untagged", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": []},
    {"path": "Menu/Item[1]", "active": true, "activeInHierarchy": true, "tag": "Untagged", "position": [1, 2, 3], "rotation": [0, 90, 0], "components": []}])"));
  // These sections must be present even in a scene that has nothing to put in them.
  for (const char* key : {"texts", "buttons", "cameras", "audio", "animators"}) EXPECT_TRUE(d.contains(key)) << key;
}

TEST_F(RunnerTest, FieldDumpWritesEveryRegisteredFieldOfTheNamedObjects) {
  // Car has two probes, to show how repeated types are told apart, and a component of another
  // type. The curve leaves out its "value" and the first probe leaves out several fields, so the
  // dump has to fill in defaults.
  assets.write("scenes/fields.json", R"({"objects": [
    {"id": "car", "name": "Car", "components": [
      {"type": "Tests.TestProbe", "flag": true, "count": -3, "speed": 0.275, "label": "x", "mode": "Wild",
       "offset": [1, 2.5, -3], "tint": [1, 0, 0, 0.5], "target": {"ref": "wheel"}, "peer": null,
       "numbers": [0.1, 2], "switches": [true, false], "curve": {"slip": 0.2, "marker": {"ref": "wheel"}},
       "turn": [0, 90, 0]},
      {"type": "Tests.TestProbe", "count": 9},
      {"type": "TestOther", "value": 4}]},
    {"id": "wheel", "name": "Wheel", "parent": "car"}]})");
  std::string s = script(R"([{"frame": 1, "dump": "early"}])");
  // Starts from a file path, since this scene isn't in the build list. The names for --dump-fields
  // are separated by commas.
  ASSERT_EQ(run({"--scene", assets.path("scenes/fields.json"), "--frames", "3", "--input", s, "--dump", assets.path("dump.json"),
                 "--dump-fields", "Car,Nobody"}),
            0);
  Json d = dump();
  ASSERT_TRUE(d.contains("fields"));
  Json car = d["fields"]["Car"];
  Json probe = car["Tests.TestProbe"];
  EXPECT_EQ(probe["flag"], true);
  EXPECT_EQ(probe["count"], -3);
  EXPECT_EQ(probe["speed"], 0.275);  // a float written in its shortest form
  EXPECT_EQ(probe["label"], "x");
  EXPECT_EQ(probe["mode"], "Wild");
  EXPECT_EQ(probe["offset"], Json::parse("[1, 2.5, -3]"));
  EXPECT_EQ(probe["tint"], Json::parse("[1, 0, 0, 0.5]"));
  // References are written as the target's path in the hierarchy, not as the id "wheel" used in
  // the scene file.
  EXPECT_EQ(probe["target"], "Car/Wheel");
  EXPECT_EQ(probe["anchor"], nullptr);
  EXPECT_EQ(probe["peer"], nullptr);
  EXPECT_EQ(probe["numbers"], Json::parse("[0.1, 2]"));
  EXPECT_EQ(probe["switches"], Json::parse("[true, false]"));
  // "value" was not authored, so 1 is its default; the reference nested inside the curve becomes a
  // path too.
  EXPECT_EQ(probe["curve"], Json::parse(R"({"slip": 0.2, "value": 1, "marker": "Car/Wheel"})"));
  EXPECT_EQ(probe["turn"][1], 90);
  // Counts authored and unauthored fields alike, so registering a new field on the probe changes
  // this number.
  EXPECT_EQ(probe.size(), 25u);  // every registered field
  // The second component of a type gets an index counted from 0, the same scheme as for objects
  // with equal names.
  EXPECT_EQ(car["Tests.TestProbe[1]"]["count"], 9);
  EXPECT_EQ(car["TestOther"]["value"], 4);
  EXPECT_TRUE(d["fields"]["Nobody"].is_null());
  EXPECT_FALSE(d["fields"].contains("Car/Wheel"));  // not named
  ASSERT_EQ(d["snapshots"].size(), 1u);
  // Snapshots carry the same field section as the final dump.
  EXPECT_EQ(d["snapshots"][0]["fields"]["Car"]["TestOther"]["value"], 4);

  // With "*" objects needn't be named. Wheel has no components, so it appears as an empty object
  // instead of being left out.
  ASSERT_EQ(run({"--scene", assets.path("scenes/fields.json"), "--frames", "1", "--dump", assets.path("dump.json"),
                 "--dump-fields", "*"}),
            0);
  EXPECT_EQ(dump()["fields"]["Car/Wheel"], Json::object());
  // Without the option the section is absent altogether, not empty.
  ASSERT_EQ(run({"--frames", "1", "--dump", assets.path("dump.json")}), 0);
  EXPECT_FALSE(dump().contains("fields"));
  // A lone comma contains no name, so the command line is refused with status 2.
  EXPECT_EQ(run({"--dump-fields", ","}), 2);
}

// Runs one script twice into the same file. It includes a snapshot, a held key and a scene change,
// so a difference in any of these would show in the bytes.
TEST_F(RunnerTest, TwoRunsWriteTheSameBytes) {
  std::string s = script(R"([{"frame": 3, "dump": "mid"}, {"frame": 4, "key": "w", "down": true},
    {"frame": 5, "call": {"object": "Menu", "component": "Tests.TestProbe", "method": "Load", "arg": "level"}}])");
  ASSERT_EQ(run({"--frames", "30", "--input", s, "--dump", assets.path("dump.json")}), 0);
  std::string first = readFile(assets.path("dump.json"));
  ASSERT_EQ(run({"--frames", "30", "--input", s, "--dump", assets.path("dump.json")}), 0);
  EXPECT_EQ(first, readFile(assets.path("dump.json")));
  // A printed pointer could by chance be equal in both runs of one process, so hexadecimal
  // addresses are looked for separately.
  EXPECT_EQ(first.find("0x"), std::string::npos);
}

TEST_F(RunnerTest, StartsInASceneFileOutsideTheBuildListAndRunsForSeconds) {
  assets.write("extra/alone.json", R"({"objects": [{"id": "solo"}]})");
  // 1 / 0.3 is 3.33, so four frames are needed to cover the whole second.
  ASSERT_EQ(
      run({"--scene", assets.path("extra/alone.json"), "--seconds", "1", "--dt", "0.3", "--dump", assets.path("dump.json")}), 0);
  Json d = dump();
  EXPECT_EQ(d["frame"], 4);  // 1 s of 0.3 s frames, rounded up
  EXPECT_EQ(d["objects"][0]["path"], "solo");
  // The same option also takes an index: 0 is menu, 1 is level.
  EXPECT_EQ(run({"--scene", "1", "--frames", "1", "--dump", assets.path("dump.json")}), 0);
  EXPECT_EQ(dump()["scene"], "level");
}

// 0.1f widened to double is about 0.10000000149, yet must print as 0.1. A tiny negative value
// becomes plain 0 without a sign, whole numbers lose their fraction, and NaN becomes null because
// JSON has no such number.
TEST(DumpNumbers, RoundWithoutNoise) {
  EXPECT_EQ(dumpNumber(0.1f).dump(), "0.1");
  EXPECT_EQ(dumpNumber(-0.00001).dump(), "0");
  EXPECT_EQ(dumpNumber(3.0).dump(), "3");
  EXPECT_EQ(dumpNumber(1.0 / 3.0, 6).dump(), "0.333333");
  EXPECT_EQ(dumpNumber(std::nan("")).dump(), "null");
}

}  // namespace
