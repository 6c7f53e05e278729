#pragma once
// The skidline executable's runs: headless (a simulated clock advanced by --dt, a script, a dump)
// or in a window (the real clock, until the game quits).
//
// Exit statuses: 0 a completed run; 1 the first scene (or the assets folder, the dump or the
// screenshot) failed; 2 bad options or an unreadable input script. Errors the game logs while it
// runs (a refused scene load, a bad event) do not change the status: they are in the dump's log.
#include "platform/app/options.h"

namespace platform {

int runHeadless(const RunnerOptions& options);
int runWindowed(const RunnerOptions& options);
// main(): parses the options and picks the run (a window when a display is there and
// --headless was not given).
int runMain(int argc, const char* const* argv);

}  // namespace platform
