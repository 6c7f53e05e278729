#pragma once
// Command-line options of the skidline executable.
//
//   skidline [--headless] [--assets DIR] [--scene NAME|FILE.json|INDEX] [--frames N | --seconds S]
//            [--dt 0.0166667] [--fixed-dt 0.02] [--input SCRIPT.json] [--autopilot] [--dump OUT.json]
//            [--dump-fields PATH[,PATH...]] [--screenshot OUT.png] [--prefs FILE] [--settings FILE]
//            [--seed N] [--demo] [--help] [--version]
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"

namespace platform {

struct RunnerOptions {
  RunOptions run;              // headless, assets folder, seed, autopilot, offscreen rendering
  bool headlessAsked = false;  // --headless given (without it a display opens a window)
  std::string scene;           // build-list name, scene file path or build index; empty: index 0
  long frames = 600;
  bool framesGiven = false;
  double seconds = -1;    // when given, frames = seconds / dt rounded up
  double dt = 0.0166667;  // s of simulated time per frame
  double fixedDt = 0.02;  // s per fixed step
  std::string input;
  std::string dump;
  std::vector<std::string> dumpFields;  // object paths whose fields the dump shows; "*" for all
  std::string screenshot;
  std::string prefs;  // empty: the store's default file
  // Empty: windowed runs use the player's settings file, headless runs the defaults in memory
  // (so tests and demos never depend on, or change, what a player chose).
  std::string settings;
  bool demo = false;
  bool startupTimes = false;  // windowed runs print when they started, set up, loaded and showed a frame
  bool help = false;
  bool version = false;
};

// Reads argv[1..]; false with a message for an unknown option, a missing or malformed value, or
// both --frames and --seconds.
bool parseOptions(int argc, const char* const* argv, RunnerOptions& out, std::string& error);
std::string usageText();
std::string versionText();

}  // namespace platform
