/*
 * Carries out a run of the game from parsed options, either headless or in a window. Both kinds
 * set up the process-wide log, app, store and settings first, then build an engine, choose and
 * load the first scene, and step frames until the count is reached or a quit is requested. A
 * headless run moves a simulated clock by a fixed dt, feeds in script events before each frame and
 * leaves a dump or screenshot behind. A windowed run measures real time instead. The store and
 * settings are locals published through instance pointers, so those pointers must be cleared
 * before the locals go.
 */
#include "platform/app/runner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/app/dump.h"
#include "platform/app/field_dump.h"
#include "platform/app/input_script.h"
#include "platform/app/services.h"
#include "platform/audio/clip_recipes.h"
#include "platform/core/log.h"
#include "platform/core/log_file.h"
#include "platform/data/player_settings.h"
#include "platform/data/scene_file.h"
#include "platform/data/store.h"
#include "platform/math/number_format.h"

namespace platform {

using Json = nlohmann::json;

namespace {

// The size test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the tail.
bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// At most eight digits count, so the atoi in firstScene cannot overflow an int; a longer run of
// digits is treated as a scene name.
bool allDigits(const std::string& s) {
  return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Which scene a run starts in: a file path, a build-list name, a build index, or index 0.
bool firstScene(Engine& engine, const RunnerOptions& o, std::string& name, std::string& error) {
  SceneManager& scenes = engine.scenes();
  // A build-list scene whose name is all digits wins over the index reading. With three scenes,
  // "2" picks the last one and "3" is an error, unless a scene has that name.
  if (o.scene.empty() || (allDigits(o.scene) && scenes.buildIndexOf(o.scene) < 0)) {
    int index = o.scene.empty() ? 0 : std::atoi(o.scene.c_str());
    if (index >= scenes.sceneCount()) {
      error = "Scene with build index " + std::to_string(index) + " is not in the build list";
      return false;
    }
    name = scenes.buildList()[static_cast<size_t>(index)];
  } else {
    name = o.scene;
    if (endsWith(name, ".json")) scenes.addScene(name);  // a file outside the build list
  }
  return true;
}

// The demo's summary: how far the player travelled and how many pickups went.
class DemoTracker {
 public:
  void afterFrame(Engine& engine) {
    Object* player = engine.findWithTag("Player");
    // A different player object, for example after a scene change, only sets a new starting point,
    // so the jump between the two positions is not counted as distance.
    if (player != lastPlayer_.get()) {
      lastPlayer_ = Ref<Object>(player);
      if (player) lastPosition_ = player->transform().position();
    } else if (player) {
      Vec3 p = player->transform().position();
      if (p.isFinite()) distance_ += (p - lastPosition_).magnitude();
      lastPosition_ = p;
    }
    // insert tells whether the life token is new, so an object met again on later frames is not
    // added twice. The scene is stored beside the reference because a destroyed object can no
    // longer be asked for it.
    for (Object* o : engine.liveObjects())
      if (o->tag() == "Pick Up" && seen_.insert(o->lifeToken().get()).second)
        pickups_.push_back({Ref<Object>(o), o->scene(), false});
    for (auto& p : pickups_) {
      if (p.counted) continue;
      Object* o = p.object.get();
      // Destroyed with its scene still open, or switched off: collected.
      if ((!o && engine.scenes().isOpen(p.scene)) || (o && !o->activeInHierarchy())) {
        p.counted = true;
        ++collected_;
      }
      // An object that went away together with its scene is settled without being collected, so
      // leaving a level does not count the pickups still in it.
      if (!o) p.counted = true;
    }
  }
  double distance() const { return distance_; }
  int pickups() const { return collected_; }

 private:
  // `counted` means settled: either collected or gone with its scene.
  struct Pickup {
    Ref<Object> object;
    SceneId scene;
    bool counted;
  };
  Ref<Object> lastPlayer_;
  Vec3 lastPosition_;
  double distance_ = 0;
  int collected_ = 0;
  std::vector<Pickup> pickups_;
  std::set<const void*> seen_;
};

// Fills in only what was not given, except that autopilot is always on. The level is the second
// build-list scene, or the first if there is just one; an empty list leaves the name empty for
// firstScene to refuse. The 60 seconds stay under the frame cap even at the smallest dt: 60 /
// 0.000001 is 60000000 frames.
RunnerOptions withDemoDefaults(RunnerOptions o, const std::vector<std::string>& buildList) {
  if (!o.demo) return o;
  if (o.scene.empty()) o.scene = buildList.size() > 1 ? buildList[1] : (buildList.empty() ? "" : buildList[0]);
  if (!o.framesGiven && o.seconds < 0) o.seconds = 60;
  o.run.autopilot = true;
  if (o.screenshot.empty()) o.screenshot = "demo.png";
  return o;
}

class Session {
 public:
  explicit Session(const RunnerOptions& o) : options_(o) {}
  int run();

 private:
  bool snapshot(const std::string& label);
  bool writeDump();

  RunnerOptions options_;
  Json snapshots_ = Json::array();
  std::unique_ptr<Engine> engine_;
};

// Rewrites the whole file each time with the current state and the snapshots so far. Without
// --dump it does nothing and succeeds.
bool Session::writeDump() {
  if (options_.dump.empty()) return true;
  Json d = dumpState(*engine_);
  if (!options_.dumpFields.empty()) d["fields"] = fieldsSection(*engine_, options_.dumpFields);
  d["snapshots"] = snapshots_;
  std::string error;
  if (!writeJsonFile(options_.dump, d, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return true;
}

// Writes the dump at once, so the snapshots taken so far are in the file even if the run ends
// early.
bool Session::snapshot(const std::string& label) {
  Json s = dumpState(*engine_);
  if (!options_.dumpFields.empty()) s["fields"] = fieldsSection(*engine_, options_.dumpFields);
  s["label"] = label;
  snapshots_.push_back(std::move(s));
  return writeDump();
}

int Session::run() {
  std::vector<ScriptEvent> events;
  if (!options_.input.empty()) {
    std::ifstream in(options_.input, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    // Only a failed open is caught here. An empty file sets the fail bit on `text`, not on `in`,
    // and goes on to the parser.
    if (!in)
      error = "Input script '" + options_.input + "' cannot be read";
    else
      parseInputScript(text.str(), options_.input, events, error);
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 2;
    }
  }

  Log::clear();
  App::reset();
  App::setRecordOnly(true);
  Store store(options_.prefs.empty() ? Store::defaultPath() : options_.prefs);
  Store::setInstance(&store);
  PlayerSettings settings(options_.settings);
  PlayerSettings::setInstance(&settings);
  // Declared after store and settings, so it is destroyed before them and clears the pointers on
  // each way out, exceptions included.
  struct StoreReset {
    ~StoreReset() {
      Store::setInstance(nullptr);
      PlayerSettings::setInstance(nullptr);
    }
  } storeReset;

  auto clock = std::make_unique<SimulatedClock>();
  // The engine takes ownership of the clock, so this pointer is kept to advance it and is valid
  // only while the engine lives.
  SimulatedClock* simulated = clock.get();
  engine_ = std::make_unique<Engine>(std::move(clock));
  Engine& engine = *engine_;
  engine.setStore(&store);
  engine.timeSettings().fixedDeltaTime = static_cast<float>(options_.fixedDt);

  std::string error;
  std::vector<std::string> buildList;
  if (!readBuildList(options_.run.assetsDir, buildList, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Needs the build list, and must come before the screenshot, frame count and scene are read from
  // options_ below.
  options_ = withDemoDefaults(options_, buildList);
  RunOptions run = options_.run;
  run.headless = true;
  run.render = !options_.screenshot.empty();
  long frames = options_.frames;
  // Rounds up: 60 s at 0.0166667 is about 3599.99, which gives 3600 frames. The small subtraction
  // keeps a quotient such as 50.0000000001, a whole number but for rounding error, from adding a
  // frame.
  if (options_.seconds >= 0) frames = static_cast<long>(std::ceil(options_.seconds / options_.dt - 1e-9));
  // The screenshot is of the last frame: drawing the final few keeps effects that accumulate
  // over frames (motion blur) right without drawing the whole run in software.
  run.renderFromFrame = std::max(0L, frames - 8);
  setupEngine(engine, run);
  if (!useAssetsFolder(engine, run.assetsDir, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string start;
  if (!firstScene(engine, options_, start, error)) {
    // Logged before the dump is written, so that the dump's log can show why the run failed.
    Log::error(error);
    writeDump();
    return 1;
  }
  if (!engine.scenes().loadNow(start)) {
    writeDump();
    return 1;
  }

  DemoTracker demo;
  size_t next = 0;
  for (long f = 0; f < frames && !engine.quitRequested(); ++f) {
    Log::setFrame(engine.frameCount());
    // Events are taken from the front only, so they must be in frame order. They apply before
    // frame f runs, and a snapshot therefore shows the state that frame f-1 left. In a run of 600
    // frames the last f is 599, so an event for frame 600 is not applied.
    for (; next < events.size() && events[next].frame <= f; ++next) {
      const ScriptEvent& e = events[next];
      if (e.kind == "dump") {
        const Json& label = e.event["dump"];
        // A label that is not a string is written as its JSON text, so 3 becomes "3".
        if (!snapshot(label.is_string() ? label.get<std::string>() : label.dump())) return 1;
        continue;
      }
      std::string eventError;
      if (!applyScriptEvent(engine, e, eventError))
        Log::error("Input script, frame " + std::to_string(e.frame) + ", " + e.kind + ": " + eventError);
    }
    // The clock moves by the same dt that the frame is given, which keeps the two in step.
    simulated->advance(options_.dt);
    engine.runFrame(options_.dt);
    settings.flushIfChanged();
    if (options_.demo) demo.afterFrame(engine);
  }

  // From here a failure only sets the status, so a failed screenshot still leaves the dump written
  // and the store and settings flushed.
  int status = 0;
  if (!options_.screenshot.empty() && !App::captureScreenshot(options_.screenshot)) status = 1;
  if (options_.demo)
    std::printf("demo: level=%s distance=%s pickups=%d ended=%s\n", start.c_str(),
                formatFixed(static_cast<float>(demo.distance()), 1).c_str(), demo.pickups(),
                engine.scenes().activeScene().name.c_str());
  if (!writeDump()) status = 1;
  store.flushIfChanged();
  settings.flushIfChanged();
  // Ends the engine while the store it was given a pointer to still exists.
  engine_.reset();
  return status;
}

}  // namespace

int runHeadless(const RunnerOptions& options) {
  try {
    return Session(options).run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skidline: %s\n", e.what());
    return 1;
  }
}

namespace {
// Wall-clock nanoseconds: comparable with a launcher's own clock (bench/start_to_first_frame.sh).
long long wallNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}
}  // namespace

int runWindowed(const RunnerOptions& options) {
  const long long mainAt = wallNs();
  long long setUpAt = 0, loadedAt = 0;
  Log::clear();
  App::reset();
  // Must follow App::reset, which puts record-only mode back on.
  App::setRecordOnly(false);
  LogFile logFile;
  if (logFile.open(LogFile::defaultFolder())) Log::setListener([&logFile](const LogEntry& e) { logFile.write(e); });
  // The listener holds a reference to logFile. This object is declared after the file and so
  // detaches the listener before the file is destroyed.
  struct ListenerReset {
    ~ListenerReset() { Log::setListener(nullptr); }
  } listenerReset;
  Store store(options.prefs.empty() ? Store::defaultPath() : options.prefs);
  Store::setInstance(&store);
  PlayerSettings settings(options.settings.empty() ? PlayerSettings::defaultPath() : options.settings);
  PlayerSettings::setInstance(&settings);
  auto clock = std::make_unique<RealClock>();
  Clock* real = clock.get();
  int status = 0;
  {
    // The inner block destroys the engine while the store and settings instances are still set.
    Engine engine(std::move(clock));
    engine.setStore(&store);
    engine.timeSettings().fixedDeltaTime = static_cast<float>(options.fixedDt);
    RunOptions run = options.run;
    run.headless = false;
    run.render = true;
    run.width = settings.window().width;  // the size the player left the window at
    run.height = settings.window().height;
    // Sounds are made on workers while the window opens; the first scene that plays one waits
    // only for what is not made yet.
    prepareClipRecipes();
    setupEngine(engine, run);
    setUpAt = wallNs();
    std::string error, start;
    // firstScene runs only once the assets folder is in use, and `error` comes from whichever of
    // the two failed.
    if (!useAssetsFolder(engine, run.assetsDir, error) || !firstScene(engine, options, start, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = 1;
    } else if (!engine.scenes().loadNow(start)) {
      status = 1;
    } else {
      loadedAt = wallNs();
      // Read after loading, so the first frame's step does not include the load time.
      double last = real->now();
      // --frames N ends a windowed run after N frames (start-up timing, smoke tests).
      for (long f = 0; !engine.quitRequested() && (!options.framesGiven || f < options.frames); ++f) {
        double now = real->now();
        engine.runFrame(now - last);
        if (f == 0 && options.startupTimes)
          std::printf("startup: main_at_ns=%lld set_up_at_ns=%lld loaded_at_ns=%lld shown_at_ns=%lld\n", mainAt, setUpAt,
                      loadedAt, wallNs());
        if (f == 0 && options.startupTimes) std::fflush(stdout);
        settings.flushIfChanged();
        // Steps run from frame start to frame start: starts at 10.000 and 10.016 give 0.016, with
        // the time spent in the frame included.
        last = now;
      }
    }
    store.flushIfChanged();
    settings.flushIfChanged();
  }
  Store::setInstance(nullptr);
  PlayerSettings::setInstance(nullptr);
  return status;
}

int runMain(int argc, const char* const* argv) {
  RunnerOptions options;
  std::string error;
  if (!parseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "skidline: %s\n%s", error.c_str(), usageText().c_str());
    return 2;
  }
  if (options.help || options.version) {
    std::printf("%s", options.help ? usageText().c_str() : versionText().c_str());
    return 0;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display. A demo runs headless even when there is
  // one.
  bool hasDisplay = (display && *display) || (wayland && *wayland);
  if (options.headlessAsked || options.demo || !hasDisplay) return runHeadless(options);
  return runWindowed(options);
}

}  // namespace platform
