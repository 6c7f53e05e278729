#pragma once
// An engine for tests: a simulated clock that advances with every frame, a quiet log that
// starts empty, and frame stepping with a fixed length.
//   test::TestEngine t;
//   t.engine.createObject("Car").addComponent<Car>();
//   t.step(10);  // ten frames of 1/60 s
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace test {

struct TestEngine {
  explicit TestEngine(double frameDt = 1.0 / 60.0)
      : clock(new platform::SimulatedClock), engine(std::unique_ptr<platform::Clock>(clock)), dt(frameDt) {
    platform::Log::setEcho(false);
    platform::Log::clear();
  }

  // Runs `frames` frames of `dt` seconds each; real time moves with them.
  void step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      clock->advance(dt);
      engine.runFrame(dt);
    }
  }
  // Runs frames until `seconds` of unscaled time have passed.
  void run(double seconds) { step(static_cast<int>(seconds / dt + 0.5)); }

  platform::SimulatedClock* clock;  // owned by the engine
  platform::Engine engine;
  double dt;
};

}  // namespace test
