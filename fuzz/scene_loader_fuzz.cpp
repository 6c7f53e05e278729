// Feeds arbitrary bytes to the scene loader as a scene file: it must fail cleanly or build a scene
// that then runs a frame, never crash, hang or trip a sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (platform::Log::setEcho(false), true);
  (void)quiet;
  platform::Log::clear();
  platform::Engine engine;
  auto source = std::make_unique<platform::FileSceneSource>(SKIDLINE_FUZZ_ASSETS);
  source->addText("fuzz", std::string(reinterpret_cast<const char*>(data), size));
  engine.scenes().setSource(std::move(source));
  engine.scenes().setBuildList({"fuzz"});
  // Half the inputs go through a background load (built over frames), half load at once.
  if (size % 2) {
    auto load = engine.scenes().loadSceneAsync("fuzz");
    for (int i = 0; i < 14 && load && !load->isDone(); ++i) engine.runFrame(1.0 / 60);
  } else if (engine.scenes().loadNow("fuzz")) {
    engine.runFrame(1.0 / 60);
  }
  return 0;
}
