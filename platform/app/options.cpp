/*
 * Turns the command line into a RunnerOptions and supplies the usage and version texts. The parser
 * walks the arguments once, left to right, and stores each value as soon as it passes its check;
 * numbers go through two strict readers that take a whole argument or nothing. Checks that involve
 * two options wait until the walk is over, so the order of the options does not matter. The first
 * problem stops the parse with a message in the error string.
 */
#include "platform/app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

// Bounds --frames directly and --seconds through its quotient with --dt. The value fits in a long
// even where long has 32 bits, so the casts to long lose nothing.
constexpr long long kMaxFrames = 100000000;

// Accepts the text only if strtod consumes all of it, so "1.5s" is refused. Empty text needs its
// own test, because strtod would stop at the terminator and yield 0. "nan" and "inf" parse without
// an error, and NaN would pass both range comparisons, hence isfinite. Both bounds are inclusive,
// and a failure leaves `out` untouched.
bool readNumber(const std::string& text, double lo, double hi, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The whole-number twin of readNumber: base 10 only, so "0x10" stops at the x and is refused.
// errno is cleared first because strtoll sets it on overflow but does not reset it on success.
bool readWhole(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

std::string usageText() {
  return "usage: skidline [--headless] [--assets DIR] [--scene NAME|FILE.json] [--frames N | --seconds S]\n"
         "                [--dt 0.0166667] [--fixed-dt 0.02] [--input SCRIPT.json] [--autopilot]\n"
         "                [--dump OUT.json] [--dump-fields PATH[,PATH...]] [--screenshot OUT.png]\n"
         "                [--prefs FILE] [--settings FILE]\n"
         "                [--seed N] [--demo] [--startup-times] [--help] [--version]\n"
         "\n"
         "With a display skidline opens a window at the main menu; with --headless (or no display) it\n"
         "runs frames without a window, driven by --input, --autopilot or nothing, and writes --dump\n"
         "and --screenshot at the end. --demo drives the first level for 60 seconds into demo.png.\n"
         "Progress: $XDG_DATA_HOME/skidline/prefs.json (--prefs). Settings and controls:\n"
         "$XDG_CONFIG_HOME/skidline/settings.json (--settings; headless runs use the defaults without\n"
         "it). Log of the last two windowed runs: $XDG_STATE_HOME/skidline/skidline.log.\n"
         "--startup-times prints, for a windowed run, the wall-clock times (ns) at which it reached\n"
         "main, had its systems set up, had its first scene loaded and showed its first frame.\n";
}

std::string versionText() { return "skidline 1.0\n"; }

// On failure `out` keeps whatever was stored before the bad option. `error` must be empty on
// entry, since a non-empty one ends the loop after the first option. A repeated option overrides
// its earlier value.
bool parseOptions(int argc, const char* const* argv, RunnerOptions& out, std::string& error) {
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string opt = argv[i];
    // Takes the next argument whatever it looks like and moves `i` past it: "--dump --demo" names
    // a dump file "--demo" and does not start a demo.
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = "option " + opt + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    auto bad = [&](const std::string& v, const std::string& want) {
      error = "option " + opt + ": '" + v + "' is not " + want;
      return false;
    };
    std::string v;
    if (opt == "--headless") {
      out.headlessAsked = true;
    } else if (opt == "--autopilot") {
      out.run.autopilot = true;
    } else if (opt == "--startup-times") {
      out.startupTimes = true;
    } else if (opt == "--demo") {
      out.demo = true;
    } else if (opt == "--help" || opt == "-h") {
      out.help = true;
    } else if (opt == "--version") {
      out.version = true;
    } else if (opt == "--assets") {
      if (!value(out.run.assetsDir)) return false;
      if (out.run.assetsDir.empty()) return bad(out.run.assetsDir, "a folder");
    } else if (opt == "--scene") {
      if (!value(out.scene)) return false;
      if (out.scene.empty()) return bad(out.scene, "a scene name");
    } else if (opt == "--input") {
      if (!value(out.input)) return false;
      if (out.input.empty()) return bad(out.input, "an input script file");
    } else if (opt == "--dump") {
      if (!value(out.dump)) return false;
      if (out.dump.empty()) return bad(out.dump, "a file to write");
    } else if (opt == "--dump-fields") {
      if (!value(v)) return false;
      out.dumpFields.clear();
      // Empty pieces are skipped. For "A,,B" the pieces start at 0, 2 and 3, the middle one is
      // empty, and start then becomes 5, past the size of 4, which ends the loop. A lone ","
      // leaves the list empty and is refused below.
      for (size_t start = 0; start <= v.size();) {
        size_t comma = v.find(',', start);
        if (comma == std::string::npos) comma = v.size();
        if (comma > start) out.dumpFields.push_back(v.substr(start, comma - start));
        start = comma + 1;
      }
      if (out.dumpFields.empty()) return bad(v, "a list of object paths");
    } else if (opt == "--screenshot") {
      if (!value(out.screenshot)) return false;
      if (out.screenshot.empty()) return bad(out.screenshot, "a file to write");
    } else if (opt == "--prefs") {
      // An empty value is accepted here, unlike for the other paths, because the runs read it as
      // the store's default file.
      if (!value(out.prefs)) return false;
    } else if (opt == "--settings") {
      if (!value(out.settings)) return false;
      if (out.settings.empty()) return bad(out.settings, "a file");
    } else if (opt == "--frames") {
      long long n = 0;
      if (!value(v)) return false;
      if (!readWhole(v, 0, kMaxFrames, n)) return bad(v, "a frame count from 0 to " + std::to_string(kMaxFrames));
      out.frames = static_cast<long>(n);
      framesGiven = out.framesGiven = true;
    } else if (opt == "--seconds") {
      if (!value(v)) return false;
      // The lower bound of 0 matters: a negative value means that --seconds was not given.
      if (!readNumber(v, 0, 1e6, out.seconds)) return bad(v, "a number of seconds from 0 to 1000000");
    } else if (opt == "--dt") {
      if (!value(v)) return false;
      if (!readNumber(v, 1e-6, 10, out.dt)) return bad(v, "a frame time from 0.000001 to 10 seconds");
    } else if (opt == "--fixed-dt") {
      if (!value(v)) return false;
      if (!readNumber(v, 1e-4, 1, out.fixedDt)) return bad(v, "a fixed step from 0.0001 to 1 second");
    } else if (opt == "--seed") {
      long long n = 0;
      if (!value(v)) return false;
      // The upper bound is the largest 32-bit unsigned value, so the cast below keeps the seed
      // unchanged.
      if (!readWhole(v, 0, 4294967295LL, n)) return bad(v, "a seed from 0 to 4294967295");
      out.run.seed = static_cast<unsigned>(n);
    } else {
      error = "unknown option '" + opt + "'";
      return false;
    }
    if (!error.empty()) return false;
  }
  if (framesGiven && out.seconds >= 0) {
    error = "give --frames or --seconds, not both";
    return false;
  }
  // The frame cap holds however the count is asked for.
  if (out.seconds >= 0 && std::ceil(out.seconds / out.dt - 1e-9) > static_cast<double>(kMaxFrames)) {
    // Both values can be in range while their quotient is not: 1000000 seconds at a dt of 0.001 is
    // 1000000000 frames, ten times the cap.
    std::ostringstream text;
    text << "--seconds " << out.seconds << " at --dt " << out.dt << " is more than " << kMaxFrames << " frames";
    error = text.str();
    return false;
  }
  return true;
}

}  // namespace platform
