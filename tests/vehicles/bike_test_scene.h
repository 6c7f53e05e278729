#pragma once
// Loads one of the bike's test grounds (tests/data/scenes, written by scripts/levels/bikes.py)
// and runs its first frame.
#include <string>

#include "support/test_engine.h"

namespace bike_test {

inline void loadTestScene(test::TestEngine& t, const std::string& file) {
  const std::string scene = std::string(SKIDLINE_TEST_DATA_DIR) + "/scenes/" + file;
  t.engine.scenes().addScene(scene);
  t.engine.scenes().loadScene(scene);
  t.step();
}

}  // namespace bike_test
