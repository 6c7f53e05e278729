#pragma once
// Runs a scene headless through the game's runner and reads its screenshot back from the PNG, so
// picture checks look at what a player would see.
#include <stb_image.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/app/runner.h"
#include "support/temp_assets.h"

namespace testsupport {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool empty() const { return rgb.empty(); }
  const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  // Relative luminance of the displayed (sRGB) colour.
  double luminance(int x, int y) const {
    auto lin = [](uint8_t c) { return std::pow(c / 255.0, 2.2); };
    const uint8_t* p = at(x, y);
    return 0.2126 * lin(p[0]) + 0.7152 * lin(p[1]) + 0.0722 * lin(p[2]);
  }
  double meanLuminance(int x0, int y0, int x1, int y1) const {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) sum += luminance(x, y);
    return sum / ((x1 - x0) * (y1 - y0));
  }
  // True when the pixel is within `tolerance` (0..255 per channel) of the colour.
  bool near(int x, int y, uint8_t r, uint8_t g, uint8_t b, int tolerance = 24) const {
    const uint8_t* p = at(x, y);
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
  }
};

// Writes the scene as the only one in the build list, runs it for some frames and reads the
// screenshot; empty when the run fails or this machine has no GL.
inline Picture shootScene(TempAssets& assets, const std::string& scene, int frames = 3) {
  assets.write("build.json", R"(["view"])");
  assets.write("scenes/view.json", scene);
  std::string png = assets.path("shot.png");
  std::vector<std::string> args{
      "skidline", "--headless",           "--assets",     assets.dir(), "--prefs", assets.path("prefs.json"),
      "--frames", std::to_string(frames), "--screenshot", png};
  std::vector<const char*> argv;
  for (auto& a : args) argv.push_back(a.c_str());
  Picture p;
  if (platform::runMain(static_cast<int>(argv.size()), argv.data()) != 0) return p;
  int comps = 0;
  unsigned char* data = stbi_load(png.c_str(), &p.width, &p.height, &comps, 3);
  if (!data) return p;
  p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
  stbi_image_free(data);
  return p;
}

}  // namespace testsupport
