// Hostile inputs through the runner: JSON nested far too deep in every file the game reads, frame
// counts beyond the cap, paths that leave the assets folder and empty option values. Each ends in a
// clear message and the documented exit status, never a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/app/runner.h"
#include "platform/core/log.h"
#include "support/temp_assets.h"

using namespace platform;

namespace {

// Wraps the inner text in that many JSON arrays: 3 levels around 1 give [[[1]]].
std::string deep(int levels, const std::string& inner = "1") {
  return std::string(static_cast<size_t>(levels), '[') + inner + std::string(static_cast<size_t>(levels), ']');
}

// Gives an empty string when the file cannot be opened, which the test below takes to mean that no
// dump was written.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The scene that every case starts with. A case replaces it by writing scenes/level.json again.
const char* kLevel = R"({"objects": [{"id": "car", "tag": "Player"}]})";

// An assets folder inside a throwaway folder, so "../" names stay inside the throwaway one.
struct Assets {
  testsupport::TempAssets temp;
  std::string dir() const { return temp.path("assets"); }
  std::string path(const std::string& relative) const { return temp.path("assets/" + relative); }
  // A name such as "../outside.json" lands beside the assets folder but still inside the temporary
  // one, so it is cleaned up with the rest.
  void write(const std::string& relative, const std::string& text) const { temp.write("assets/" + relative, text); }
};

// One row of the table. The test writes the usual files first, then calls prepare, so a case may
// overwrite them. An empty mentions means that only the exit status is checked.
struct HostileCase {
  const char* name;
  // Writes what the case needs into the assets folder and returns the options after the usual ones.
  std::function<std::vector<std::string>(Assets&)> prepare;
  // In the table, 2 goes with bad options and input scripts, 1 with a build list, scene or prefab
  // that cannot be used, and 0 with runs that carry on, such as those with an unreadable settings
  // file.
  int status;
  std::string mentions;  // in the messages on stderr or the dump's log
};

std::vector<HostileCase> hostileCases() {
  using A = Assets;
  const std::string nested = "nested more than 64 levels deep";
  return {
      {"an input-script event 100,000 deep",
       [](A& a) {
         // The nesting sits in an argument inside an otherwise ordinary event, so the depth must
         // be caught while the file is read, before the event is ever played.
         a.write("script.json",
                 R"([{"frame": 0, "call": {"object": "car", "component": "X", "method": "Y", "arg": )" + deep(100000) + "}}]");
         return std::vector<std::string>{"--input", a.path("script.json")};
       },
       2, "script.json' is " + nested},
      {"a dump label 50,000 deep",
       [](A& a) {
         a.write("script.json", R"([{"frame": 0, "dump": )" + deep(50000) + "}]");
         return std::vector<std::string>{"--input", a.path("script.json")};
       },
       2, nested},
      {"a build list of scenes nested deep",
       [](A& a) {
         // The innermost value is a real scene name, so the depth is what gets the list refused.
         a.write("build.json", R"({"scenes": )" + deep(100000, R"("level")") + "}");
         return std::vector<std::string>{};
       },
       1, "build.json' is " + nested},
      {"a scene field nested deep",
       [](A& a) {
         a.write("scenes/level.json", R"({"objects": [{"id": "car", "position": )" + deep(100000) + "}]}");
         return std::vector<std::string>{};
       },
       1, "scenes/level.json: " + nested},
      {"a prefab nested deep",
       [](A& a) {
         // A prefab is read only when a scene asks for it, so the scene is replaced as well. The
         // message must name the prefab's file, not the scene's.
         a.write("prefabs/deep.json", R"({"objects": [{"id": "p", "scale": )" + deep(100000) + "}]}");
         a.write("scenes/level.json", R"({"objects": [{"id": "car", "prefab": "prefabs/deep.json"}]})");
         return std::vector<std::string>{};
       },
       1, "prefabs/deep.json: " + nested},
      {"a prefs file nested deep (kept aside)",
       [](A& a) {
         // This is the path that the test passes with --prefs. Broken preferences must not stop
         // the game: the file is set aside and the run ends with status 0.
         a.write("prefs.json", R"({"levelMenuMo": )" + deep(100000) + "}");
         return std::vector<std::string>{};
       },
       0, "kept aside as"},
      {"input settings nested deep",
       [](A& a) {
         a.write("input.json", R"({"axes": )" + deep(100000) + "}");
         return std::vector<std::string>{};
       },
       0, "input.json: " + nested},
      {"quality levels nested deep",
       [](A& a) {
         a.write("quality.json", R"({"levels": )" + deep(100000) + "}");
         return std::vector<std::string>{};
       },
       0, "quality.json: " + nested},
      {"links nested deep",
       [](A& a) {
         a.write("links.json", R"({"site": )" + deep(100000) + "}");
         return std::vector<std::string>{};
       },
       0, "links.json: " + nested},
      {"nesting within the limit still loads",
       [](A& a) {
         // Just inside the limit: the outer array and object plus 60 arrays make 62 levels. The
         // four brackets inside the string must not count, for they would bring it to 66 and over
         // 64.
         a.write("script.json", R"([{"frame": 0, "dump": )" + deep(60, "\"[[[[ in a string ]]]]\"") + "}]");
         return std::vector<std::string>{"--input", a.path("script.json")};
       },
       0, ""},
      {"--seconds over --dt beyond the frame cap",
       [](A&) {
         // 1e6 seconds at 1e-6 a frame is 1e12 frames, far over the cap of 1e8.
         return std::vector<std::string>{"--dt", "1e-6", "--seconds", "1e6"};
       },
       2, "is more than 100000000 frames"},
      {"a prefab path with '..'",
       [](A& a) {
         // The file outside really exists, so the load can fail only because of its path and not
         // because nothing is there.
         a.write("../outside.json", R"({"objects": [{"id": "o"}]})");
         a.write("scenes/level.json", R"({"objects": [{"id": "car", "prefab": "prefabs/../../outside.json"}]})");
         return std::vector<std::string>{};
       },
       1, "scenes/level.json: object 'car': prefab: 'prefabs/../../outside.json' leaves the assets folder"},
      {"an absolute prefab path",
       [](A& a) {
         // The absolute path leads to a file that is inside the assets folder, and it is refused
         // all the same: being absolute is enough.
         a.write("scenes/level.json", R"({"objects": [{"id": "car", "prefab": ")" + a.path("prefabs/x.json") + R"("}]})");
         a.write("prefabs/x.json", R"({"objects": [{"id": "o"}]})");
         return std::vector<std::string>{};
       },
       1, "leaves the assets folder"},
      {"a build-list name with '..'",
       [](A& a) {
         // The first name is good, which shows that every entry is checked and that the message
         // counts entries from 0.
         a.write("build.json", R"(["level", "../../level"])");
         return std::vector<std::string>{};
       },
       1, "entry 1 '../../level' leaves the assets folder"},
      {"an absolute build-list name",
       [](A& a) {
         a.write("build.json", R"(["/tmp/level"])");
         return std::vector<std::string>{};
       },
       1, "entry 0 '/tmp/level' leaves the assets folder"},
      {"a build-list name that is a file path",
       [](A& a) {
         // Entries are scene names, not files, so one with an extension is refused with the same
         // message as a path.
         a.write("build.json", R"(["level.json"])");
         return std::vector<std::string>{};
       },
       1, "entry 0 'level.json' leaves the assets folder"},
      {"a scene file named on the command line is still read",
       [](A& a) {
         // The rule on leaving the folder binds names found in asset files. A path that the user
         // types after --scene may lie outside it.
         a.write("../elsewhere.json", kLevel);
         return std::vector<std::string>{"--scene", a.path("../elsewhere.json")};
       },
       0, ""},
      {"an empty --dump",
       [](A&) {
         // The test drops its usual --dump pair for this case, so the empty value is the only one
         // given.
         return std::vector<std::string>{"--dump", ""};
       },
       2, "option --dump: '' is not a file"},
      {"an empty --screenshot",
       [](A&) {
         return std::vector<std::string>{"--screenshot", ""};
       },
       2, "option --screenshot: '' is not a file"},
      {"an empty --input",
       [](A&) {
         return std::vector<std::string>{"--input", ""};
       },
       2, "option --input: '' is not an input script"},
  };
}

TEST(RunnerHostileInputs, EveryCaseEndsInAClearMessageAndItsExitStatus) {
  Log::setEcho(false);
  for (const HostileCase& c : hostileCases()) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so files written by one cannot affect the next.
    Assets assets;
    assets.write("build.json", R"(["level"])");
    assets.write("scenes/level.json", kLevel);
    // Positions matter here: the loop below erases --frames and its value as elements 6 and 7, and
    // --dump and its value as the last two. Options added to this list must keep both in place.
    std::vector<std::string> args{"skidline", "--headless",
                                  "--assets", assets.dir(),
                                  "--prefs",  assets.path("prefs.json"),
                                  "--frames", "3",
                                  "--dump",   assets.path("dump.json")};
    std::vector<std::string> extra = c.prepare(assets);
    for (size_t i = 0; i < extra.size(); ++i) {
      // --seconds replaces --frames; a later --dump replaces the usual one.
      if (extra[i] == "--seconds") args.erase(args.begin() + 6, args.begin() + 8);
      // This must run before the extra options are appended, while the usual --dump pair is still
      // at the end.
      if (extra[i] == "--dump") args.erase(args.end() - 2, args.end());
    }
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers refer to the strings in args, so they are taken only once args has its final
    // contents.
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    ::testing::internal::CaptureStderr();
    int status = runMain(static_cast<int>(argv.size()), argv.data());
    std::string messages = ::testing::internal::GetCapturedStderr();
    std::string dump = readFile(assets.path("dump.json"));
    // A run that stops early may leave no dump, and parsing an empty string would throw.
    if (!dump.empty()) {
      nlohmann::json d = nlohmann::json::parse(dump);
      // A problem that lets the run go on may be reported only in the dump's log, so its entries
      // are joined to stderr before the search.
      for (auto& e : d["log"]) messages += "\n" + e["text"].get<std::string>();
    }
    EXPECT_EQ(status, c.status) << messages;
    if (!c.mentions.empty()) { EXPECT_NE(messages.find(c.mentions), std::string::npos) << messages; }
  }
}

}  // namespace
