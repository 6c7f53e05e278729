// Feeds arbitrary bytes as a scene file to a whole headless game (physics, input, animation, audio,
// UI and the null renderer, the components of every game folder) and runs 60 frames: the scene
// must fail to load cleanly or run, never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/data/store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (platform::Log::setEcho(false), true);
  (void)quiet;
  constexpr double kDt = 1.0 / 60;
  platform::Log::clear();
  platform::App::reset();
  platform::App::setRecordOnly(true);  // links are recorded, never opened
  platform::Store store;               // in memory: nothing is written
  platform::Store::setInstance(&store);
  {
    auto clock = std::make_unique<platform::SimulatedClock>();
    platform::SimulatedClock* simulated = clock.get();
    platform::Engine engine(std::move(clock));
    platform::RunOptions run;
    run.headless = true;
    run.render = false;
    run.assetsDir = SKIDLINE_FUZZ_ASSETS;
    platform::setupEngine(engine, run);
    auto source = std::make_unique<platform::FileSceneSource>(SKIDLINE_FUZZ_ASSETS);
    source->addText("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    engine.scenes().setSource(std::move(source));
    engine.scenes().setBuildList({"fuzz"});
    if (engine.scenes().loadNow("fuzz"))
      for (int frame = 0; frame < 60 && !engine.quitRequested(); ++frame) {
        simulated->advance(kDt);
        engine.runFrame(kDt);
      }
  }
  platform::Store::setInstance(nullptr);
  return 0;
}
