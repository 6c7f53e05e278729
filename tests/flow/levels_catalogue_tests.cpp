// The scene catalogue as a player meets it: every scene the build list holds can be reached from
// the main menu by following what the scenes load (button bindings, scene-name fields and the
// fixed targets of the components they carry), and the catalogue's scene names are all built.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/asset_files.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Scenes a component loads by itself, whatever its authored fields say: the menu buttons, the
// finish triggers, hit counters and pickup counters, and the defaults of the NewLevel fields.
const std::map<std::string, std::vector<std::string>>& fixedTargets() {
  // Built once on the first call and then shared by reference. Keys are the type names as scene
  // files write them, with dots for namespaces. The table is kept by hand: when a component's
  // built-in target changes, its row has to change too, or the search below follows the wrong
  // scene.
  static const std::map<std::string, std::vector<std::string>> table = {
      {"Example", {"1"}},
      {"Example2", {"2"}},
      {"Example5", {"3"}},
      {"Example7", {"4"}},
      {"Example8", {"5"}},
      {"Example9", {"6"}},
      {"Example11", {"7"}},
      {"Example12", {"8"}},
      {"Example13", {"9"}},
      {"Example14", {"10"}},
      {"Example15", {"11"}},
      {"Example16", {"12"}},
      {"Example17", {"13"}},
      {"Example18", {"14"}},
      {"Example19", {"15"}},
      {"Example20", {"16"}},
      {"ExampleM", {"Button1"}},
      {"ExampleTT", {"60"}},
      {"ExampleMCFR1", {"MCFR1"}},
      {"ExampleMRFR1", {"MRFR1"}},
      {"ExampleMTUFR1", {"MTUFR1"}},
      {"Example16FR", {"16FR"}},
      {"Example16FR2", {"16FR2"}},
      {"Example40", {"LF14"}},
      {"Example41", {"LF15"}},
      {"Example42", {"LF16FREE"}},
      {"Example43", {"LF17FREE"}},
      {"Example14Bike", {"14Bike"}},
      {"Example15Bike", {"15Bike"}},
      {"Example17Bike", {"17Bike"}},
      {"Example20Bike", {"20Bike"}},
      {"Example21Bike", {"21Bike"}},
      {"Example22Bike", {"22Bike"}},
      {"Example22BikeTT", {"22BikeTT"}},
      {"Example23Bike", {"23Bike"}},
      {"Example23BikeTT", {"23BikeTT"}},
      {"Example24Bike", {"24Bike"}},
      {"Example24BikeTT", {"24BikeTT"}},
      {"ExampleAddictive", {"4"}},
      {"ExampleAddictive2", {"4"}},
      {"CSDPDPDP", {"levelMenuB"}},
      {"MenuAMABu", {"Button1"}},
      {"ButtonP", {"levelMenuB"}},
      {"CSBTBTBT", {"levelMenuB"}},
      {"CSBTTVTVTV", {"levelMenuB"}},
      {"MenuAMA", {"levelMenuB"}},
      {"CSOTOK", {"levelMenuB"}},
      {"ButtonSettings", {"levelMenuMo"}},
      {"BTT1", {"17"}},
      {"BTT2", {"17"}},
      {"LL", {"Game Over"}},
      {"LLB", {"Game Over B"}},
      {"LLBTT23PathTVV", {"Game Over B"}},
      {"detectHit2TV", {"Game Over B"}},
      {"detectHit3TVV", {"Game Over B1", "Win"}},
      {"LLBTT", {"Game Over BTT"}},
      {"LLBTT23Path", {"Game Over BTT"}},
      {"detectHit2", {"Game Over BTT"}},
      {"LLBWin1", {"Win"}},
      {"LLBWin2GE22", {"Win"}},
      {"LLBWin2T22TV", {"Win"}},
      {"LLBWin2", {"WinTT"}},
      {"LLBWin2T22", {"WinTT"}},
      {"detectHit3", {"WinTT"}},
      {"detectHit3P2", {"WinTT"}},
      {"detectHit3P3", {"WinTT"}},
      {"HitBK1", {"WinTT"}},
      {"Vehicles.Car.CarUserControl", {"Win"}},
      {"Vehicles.Car.CarUserControl9", {"levelMenuMo"}},
      {"Vehicles.Car.CarUserControl11", {"levelMenuMo"}},
      {"Vehicles.Car.CarUserControl13", {"levelMenuMo"}},
      {"Vehicles.Car.CarUserControl14", {"levelMenuMo"}},
      {"Vehicles.Car.CarUserControlC2MOt", {"levelMenuMo"}},
      {"Vehicles.Car.CarUserControl666Mo", {"C2MOt"}},
      {"Vehicles.Car.CarUserControlC3", {"C4MO"}},
      {"Vehicles.Car.drive", {"C2MOt"}},
      {"Vehicles.Car.drive_2", {"C2MOt"}},
      {"BikeControl", {"Win"}},
  };
  return table;
}

// Everything one scene file can lead to: its components' fixed targets (unless a NewLevel field
// replaces the default), the scene-name fields, and the arguments of bound scene changes.
void collectTargets(const Json& j, std::set<std::string>& out) {
  // Walks the whole JSON tree. Each object adds its own targets and then those of its children;
  // strings and numbers match neither branch and end the recursion. Since out is a set, repeats
  // and the order of visits do not matter.
  if (j.is_object()) {
    if (j.contains("type") && j["type"].is_string()) {
      // The lookup needs the exact type name. A type without a row adds nothing by itself, though
      // its fields are still read below.
      auto it = fixedTargets().find(j["type"].get<std::string>());
      // The presence of NewLevel on the same object is enough to drop the default. A BikeControl
      // without it adds Win; one with NewLevel set to WinTT adds only WinTT, through the field
      // loop further down.
      if (it != fixedTargets().end() && !j.contains("NewLevel")) out.insert(it->second.begin(), it->second.end());
      const std::string type = j["type"].get<std::string>();
      // Handled apart from the table, so a NewLevel field does not suppress these two.
      if (type == "respawn") out.insert({"1", "Button1"});  // a goal moves on by build index
      // The menu buttons load through the loading screen.
      if (type.rfind("Example", 0) == 0 || type == "CSDPDPDP" || type == "MenuAMABu" || type == "ContinueLevel")
        out.insert("LoadScreen");
    }
    // Takes the string argument of any bound method, whether or not it names a scene. The search
    // drops names that are not built, so a stray argument has no effect there unless it happens to
    // equal a scene name.
    if (j.contains("method") && j.contains("arg") && j["arg"].is_string()) out.insert(j["arg"].get<std::string>());
    for (const char* field : {"NewLevel", "nextLevel", "loseScene", "backScene"})
      if (j.contains(field) && j[field].is_string()) out.insert(j[field].get<std::string>());
    // A list of scene names held by one component. Entries that are not strings are skipped.
    if (j.contains("levels") && j["levels"].is_array())
      for (auto& v : j["levels"])
        if (v.is_string()) out.insert(v.get<std::string>());
    // A prefab's components live in a file of their own, so that file is walked into the same set;
    // without this, buttons and triggers placed by prefab would seem to lead nowhere. The walk
    // keeps no record of the files it has read, so prefabs must not refer back to themselves.
    if (j.contains("prefab") && j["prefab"].is_string()) collectTargets(test::readAssetJson(j["prefab"].get<std::string>()), out);
    // Goes into every value, because components and bindings sit at different depths. Keys already
    // handled above are visited again, which the set absorbs.
    for (auto& [k, v] : j.items()) collectTargets(v, out);
  } else if (j.is_array()) {
    for (auto& v : j) collectTargets(v, out);
  }
}

// A breadth-first search over scene files: each scene taken from the queue is read, its targets
// are collected, and the new ones join the queue until none is left.
TEST(SceneCatalogue, EveryBuiltSceneIsReachedFromTheMainMenu) {
  const auto names = test::shippedBuildList();
  // The set serves the lookups, while the names list keeps the build order for the report at the
  // end.
  const std::set<std::string> built(names.begin(), names.end());
  // reached holds every scene ever queued, open those still to be read. The main menu starts in
  // both, so a link back to it does not queue it again.
  std::set<std::string> reached = {"Button1"};
  std::deque<std::string> open = {"Button1"};
  while (!open.empty()) {
    // Copied, not referenced, because pop_front destroys the element.
    std::string scene = open.front();
    open.pop_front();
    std::set<std::string> next;
    collectTargets(test::readAssetJson(fs::path("scenes") / (scene + ".json")), next);
    // The build list is checked first, so a name outside it is neither marked as reached nor
    // opened as a file. insert() reports true only the first time, so each scene is read once and
    // the search ends even though menus and levels link to each other in circles.
    for (const std::string& n : next)
      if (built.count(n) && reached.insert(n).second) open.push_back(n);
  }
  // Each unreachable scene is reported by name, so one run shows them all. A scene missing here is
  // in the build list but nothing on a path from the menu loads it.
  for (const std::string& n : names) EXPECT_TRUE(reached.count(n)) << "'" << n << "' cannot be reached from Button1";
}

// Looks the other way from the search above, which silently passes over targets that are not
// built: here a wanted scene missing from the build list is a failure. The list is written out by
// hand, so a new scene has to be added to it to be covered.
TEST(SceneCatalogue, EveryCatalogueSceneIsBuilt) {
  const auto names = test::shippedBuildList();
  const std::set<std::string> built(names.begin(), names.end());
  // The menu buttons' scenes and every scene the flow components load by name.
  const char* catalogue[] = {"1",
                             "2",
                             "3",
                             "4",
                             "5",
                             "6",
                             "7",
                             "8",
                             "9",
                             "10",
                             "11",
                             "12",
                             "13",
                             "14",
                             "15",
                             "16",
                             "14Bike",
                             "15Bike",
                             "17Bike",
                             "20Bike",
                             "21Bike",
                             "22Bike",
                             "22BikeTT",
                             "23Bike",
                             "23BikeTT",
                             "24Bike",
                             "24BikeTT",
                             "16FR",
                             "16FR2",
                             "LF14",
                             "LF15",
                             "LF16FREE",
                             "LF17FREE",
                             "Button1",
                             "MCFR1",
                             "MRFR1",
                             "MTUFR1",
                             "60",
                             "levelMenuB",
                             "17",
                             "Game Over",
                             "Game Over B",
                             "Game Over B1",
                             "Game Over BTT",
                             "Win",
                             "WinTT",
                             "levelMenuMo",
                             "C2MOt",
                             "C4MO",
                             "LoadScreen"};
  // EXPECT_TRUE carries on after a failure, so all missing scenes are named in one run.
  for (const char* name : catalogue) EXPECT_TRUE(built.count(name)) << "'" << name << "' is not in build.json";
}

}  // namespace
