#pragma once
// Quality levels: names and renderer settings, from assets/quality.json or built-in defaults
// ("Very Low" .. "Ultra"). Changing the level takes effect from the next rendered frame.
#include <string>
#include <vector>

namespace platform {

struct QualityLevel {
  std::string name;
  float renderScale = 1;  // render resolution relative to the screen, 0.5..1
  bool shadows = true;    // the directional light's shadow map
  int shadowResolution = 1024;
  int antiAliasing = 0;       // multisample count: 0, 2, 4
  int particleBudget = 1000;  // live particles in all emitters together
  float drawDistance = 1000;  // metres; cameras' far planes are limited to it
  int pixelLights = 8;        // point and spot lights per frame
};

class QualitySettings {
 public:
  static std::vector<std::string> names();
  static int count();
  static int getQualityLevel();
  // Out-of-range indices are clamped. Expensive changes (anti-aliasing) always apply at once here.
  static void setQualityLevel(int index, bool applyExpensiveChanges = true);
  static const QualityLevel& current();
  static const std::vector<QualityLevel>& levels();

  // Reads DIR/quality.json; without the file, the built-in levels. A bad file logs one error naming
  // the file and field and keeps the built-in levels. The level index is kept within range.
  static bool load(const std::string& assetsDir);
  static void setLevels(std::vector<QualityLevel> levels, int defaultIndex);
  static const std::vector<QualityLevel>& builtInLevels();
  // A counter bumped on every change, so the renderer notices.
  static unsigned long changeCount();
};

}  // namespace platform
