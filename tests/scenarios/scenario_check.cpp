// Runs one scenario file through the skidline executable and checks its dump.
//
// A scenario: {"scene": NAME or FILE.json, "assets": DIR (relative to the scenario; default
// "assets"), "frames" | "seconds", "dt", "fixedDt", "autopilot", "input": [events] (as an input
// script), "status": expected exit status (0), "expect": {"/JSON/pointer": value}}. An expected
// value is compared exactly, or {"$near": [value, tolerance]}, {"$contains": "text"}, {"$size": n},
// {"$not": value} (anything but that value).
// In a pointer, "objects/@PATH" stands for the entry of the object with that path ("/" written "~1").
// A scenario may instead hold "runs": a list of such runs, started one after another as separate
// processes that share one preference file and one settings file (both fresh before the first); fields given beside "runs"
// serve every run that does not set them.
//
//   scenario_check SKIDLINE SCENARIO.json WORKDIR
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

bool matches(const Json& expected, const Json& actual, std::string& why) {
  if (expected.is_object() && expected.size() == 1) {
    // Key and value copied out: a binding into items()'s temporary iterator would dangle.
    const std::string op = expected.begin().key();
    const Json& arg = expected.begin().value();
    if (op == "$near") {
      if (!actual.is_number() || !arg.is_array() || arg.size() != 2) {
        why = "not a number";
        return false;
      }
      double d = std::abs(actual.get<double>() - arg[0].get<double>());
      if (d > arg[1].get<double>()) {
        why = "off by " + std::to_string(d);
        return false;
      }
      return true;
    }
    if (op == "$contains") {
      std::string text = actual.is_string() ? actual.get<std::string>() : actual.dump();
      if (text.find(arg.get<std::string>()) == std::string::npos) {
        why = "does not contain it";
        return false;
      }
      return true;
    }
    if (op == "$not") {
      if (arg == actual) {
        why = "is the value it must not be";
        return false;
      }
      return true;
    }
    if (op == "$size") {
      if (!actual.is_array() && !actual.is_object()) {
        why = "not a list";
        return false;
      }
      if (actual.size() != arg.get<size_t>()) {
        why = "size " + std::to_string(actual.size());
        return false;
      }
      return true;
    }
  }
  if (expected != actual) {
    why = "differs";
    return false;
  }
  return true;
}

// Replaces the "objects/@PATH" of `pointer` by the index of that object in the dump's list.
std::string resolveObjects(const Json& dump, const std::string& pointer) {
  const std::string marker = "/objects/@";
  size_t at = pointer.find(marker);
  if (at == std::string::npos) return pointer;
  size_t start = at + marker.size(), end = pointer.find('/', start);
  std::string path = pointer.substr(start, end == std::string::npos ? std::string::npos : end - start);
  for (size_t i = path.find("~1"); i != std::string::npos; i = path.find("~1")) path.replace(i, 2, "/");
  const Json* list = nullptr;
  try {
    list = &dump.at(Json::json_pointer(pointer.substr(0, at) + "/objects"));
  } catch (const std::exception&) { return pointer; }
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].value("path", "") == path) {
      std::string rest = end == std::string::npos ? "" : pointer.substr(end);
      return pointer.substr(0, at) + "/objects/" + std::to_string(i) + rest;
    }
  return pointer;
}

// Runs one skidline process for `s` and checks its dump; `name` labels its files and messages.
int runOne(const fs::path& exe, const fs::path& dir, const Json& s, const fs::path& work, const std::string& name,
           const fs::path& prefs, const fs::path& settings) {
  fs::path dump = work / (name + ".dump.json"), input = work / (name + ".input.json");
  fs::remove(dump);
  std::vector<std::string> args{exe.string(), "--headless",     "--assets", (dir / s.value("assets", "assets")).string(),
                                "--dump",     dump.string(),    "--prefs",  prefs.string(),
                                "--settings", settings.string()};
  if (s.contains("scene")) {
    std::string scene = s["scene"];
    // A scene file beside the scenario is passed as a path.
    if (scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0) scene = (dir / scene).string();
    args.insert(args.end(), {"--scene", scene});
  }
  if (s.contains("frames")) args.insert(args.end(), {"--frames", std::to_string(s["frames"].get<long>())});
  if (s.contains("seconds")) args.insert(args.end(), {"--seconds", s["seconds"].dump()});
  if (s.contains("dt")) args.insert(args.end(), {"--dt", s["dt"].dump()});
  if (s.contains("fixedDt")) args.insert(args.end(), {"--fixed-dt", s["fixedDt"].dump()});
  if (s.value("autopilot", false)) args.push_back("--autopilot");
  if (s.contains("input")) {
    std::ofstream(input) << s["input"].dump(2);
    args.insert(args.end(), {"--input", input.string()});
  }
  std::vector<char*> argvOut;
  for (auto& a : args) argvOut.push_back(a.data());
  argvOut.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argvOut[0], nullptr, nullptr, argvOut.data(), environ) != 0) return fail("cannot start " + exe.string());
  int status = 0;
  waitpid(pid, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  int want = s.value("status", 0);
  if (code != want) return fail(name + ": exit status " + std::to_string(code) + ", expected " + std::to_string(want));

  Json d;
  try {
    std::ifstream in(dump);
    d = Json::parse(in);
  } catch (const std::exception& e) { return fail(name + ": no dump (" + e.what() + ")"); }
  int failures = 0;
  const Json expectations = s.value("expect", Json::object());
  for (auto& [pointer, expected] : expectations.items()) {
    Json actual;
    try {
      actual = d.at(Json::json_pointer(resolveObjects(d, pointer)));
    } catch (const std::exception&) {
      std::fprintf(stderr, "%s: %s: missing from the dump\n", name.c_str(), pointer.c_str());
      ++failures;
      continue;
    }
    std::string why;
    if (!matches(expected, actual, why)) {
      std::fprintf(stderr, "%s: %s: %s\n  expected %s\n  found    %s\n", name.c_str(), pointer.c_str(), why.c_str(),
                   expected.dump().c_str(), actual.dump().c_str());
      ++failures;
    }
  }
  if (failures) return fail(name + ": " + std::to_string(failures) + " expectation(s) failed; dump in " + dump.string());
  std::printf("%s: %zu expectations hold\n", name.c_str(), expectations.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: scenario_check SKIDLINE SCENARIO.json WORKDIR");
  fs::path exe = argv[1], file = argv[2], work = argv[3];
  Json s;
  try {
    std::ifstream in(file);
    s = Json::parse(in);
  } catch (const std::exception& e) { return fail(file.string() + ": " + e.what()); }
  fs::create_directories(work);
  std::string stem = file.stem().string();
  fs::path prefs = work / (stem + ".prefs.json");
  fs::path settings = work / (stem + ".settings.json");
  fs::remove(prefs);
  fs::remove(settings);
  if (!s.contains("runs")) return runOne(exe, file.parent_path(), s, work, stem, prefs, settings);

  if (!s["runs"].is_array() || s["runs"].empty()) return fail(stem + ": \"runs\" must be a list of runs");
  Json shared = s;
  shared.erase("runs");
  for (size_t i = 0; i < s["runs"].size(); ++i) {
    Json run = s["runs"][i];
    if (!run.is_object()) return fail(stem + ": run " + std::to_string(i + 1) + " is not an object");
    for (auto& [key, value] : shared.items())
      if (!run.contains(key)) run[key] = value;
    // Later runs depend on the earlier ones' preferences: stop at the first failure.
    if (int r = runOne(exe, file.parent_path(), run, work, stem + "." + std::to_string(i + 1), prefs, settings)) return r;
  }
  return 0;
}
