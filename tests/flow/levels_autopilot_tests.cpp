// The demo runs: with the autopilot at the wheel (heading for the coins, or round the car's
// route), each level is driven to its end within a time a player could match; and the target
// range's danger line ends the attempt when the car crosses it.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <string>

#include "platform/core/engine.h"
#include "support/shipped_scenes.h"

namespace {

using test::AutopilotScenes;
using test::ShippedScenes;

struct DemoCase {
  const char* scene;
  std::set<std::string> endings;  // the scenes the level may end in
  double seconds;                 // the autopilot's time limit
};

std::ostream& operator<<(std::ostream& out, const DemoCase& c) { return out << "level " << c.scene; }

TEST_F(AutopilotScenes, EachLevelIsDrivenToItsEnd) {
  const DemoCase cases[] = {
      {"1", {"Win"}, 30},
      {"2", {"C2MOt"}, 30},
      {"C2MOt", {"levelMenuMo"}, 30},
      {"3", {"C4MO"}, 60},            // coins over the jumps as well as on the ground
      {"C4MO", {"levelMenuMo"}, 30},  // both coins in the air over the big ramp
      {"4", {"Win"}, 60},
      {"5", {"levelMenuMo"}, 99},   // 28 coins before the countdown runs out
      {"6", {"WinTT"}, 60},         // 35 targets; armour, mines and the danger line stay clear
      {"7", {"Win"}, 40},           // the barrels and the lava are avoided
      {"8", {"1", "Button1"}, 40},  // the goal moves on by build index
      {"60", {"WinTT"}, 100},       // within the trial's own clock
      {"17", {"levelMenuMo"}, 40},
      {"9", {"levelMenuMo"}, 99},  // the coins laid round the night city's streets
      {"10", {"Win"}, 131},        // over the hairpins
      {"11", {"WinTT"}, 167},      // the jumps on the way
      {"12", {"WinTT"}, 50},       // before the fuel runs out
      {"13", {"WinTT"}, 120},      // 35 flags on the ice with icy tyres
      {"14", {"WinTT"}, 100},
      {"15", {"Win"}, 150},  // two laps; the finish rises only on the second
      {"16", {"Win"}, 180},  // the police behind
      // The simulated coupe, on its keys.
      {"16FR", {"WinTT"}, 180},   // a flying lap of the circuit
      {"16FR2", {"WinTT"}, 320},  // 35 gates round the drift arena
      {"LF14", {"WinTT"}, 120},   // up the hill
      {"LF15", {"WinTT"}, 200},   // 35 gates down the country lanes
      // The motorbike: ten coins, or the time trials' finish, on the bike's own controls.
      {"14Bike", {"Win"}, 99},
      {"15Bike", {"Win"}, 99},  // over the jumps
      {"17Bike", {"Win"}, 99},
      {"20Bike", {"Win"}, 99},  // the police bike
      {"21Bike", {"Win"}, 99},  // the first of three bikes
      {"22Bike", {"Win"}, 99},
      {"23Bike", {"Win"}, 99},
      {"24Bike", {"Win"}, 99},
      {"22BikeTT", {"WinTT"}, 99},
      {"23BikeTT", {"WinTT"}, 100},
      {"24BikeTT", {"WinTT"}, 99},
  };
  for (const DemoCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    platform::Log::clear();
    ASSERT_TRUE(t->engine.scenes().loadNow(c.scene));
    double elapsed = 0;
    while (elapsed < c.seconds && activeScene() == c.scene) {
      t->run(0.5);
      elapsed += 0.5;
    }
    EXPECT_TRUE(c.endings.count(activeScene())) << activeScene() << " after " << elapsed << " s";
    std::cout << "level " << c.scene << " ended in " << activeScene() << " after " << elapsed << " s\n";
    EXPECT_TRUE(complaints().empty()) << ::testing::PrintToString(complaints());
  }
}

TEST_F(ShippedScenes, CrossingTheTargetRangesDangerLineIsGameOver) {
  ASSERT_TRUE(t->engine.scenes().loadNow("6"));
  t->step(5);
  EXPECT_EQ(activeScene(), "6");
  auto players = t->engine.findObjectsWithTag("Player");
  ASSERT_EQ(players.size(), 1u);
  players[0]->transform().setPosition({101, 0.3f, 100});  // on the east line
  t->step(5);
  EXPECT_EQ(activeScene(), "Game Over");
}

}  // namespace
