/*
 * Builds an image's mipmaps by repeated halving. mipChain() feeds each new level back into
 * halved() until both sides reach 1, so a 4x2 image yields 2x1 and then 1x1.
 */
#include "platform/render/mip_chain.h"

#include <algorithm>

namespace platform {

namespace {

MipLevel halved(const uint8_t* src, int w, int h) {
  MipLevel out;
  out.width = std::max(1, w / 2);
  out.height = std::max(1, h / 2);
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    // With one row left both picks are row 0, so a level one pixel high averages across its
    // columns alone.
    const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
    for (int x = 0; x < out.width; ++x) {
      const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
      const uint8_t* a = src + (static_cast<size_t>(y0) * w + x0) * 4;
      const uint8_t* b = src + (static_cast<size_t>(y0) * w + x1) * 4;
      const uint8_t* c = src + (static_cast<size_t>(y1) * w + x0) * 4;
      const uint8_t* d = src + (static_cast<size_t>(y1) * w + x1) * 4;
      uint8_t* o = out.rgba.data() + (static_cast<size_t>(y) * out.width + x) * 4;
      // Adding 2 rounds to nearest instead of down: 1, 1, 0, 0 gives 4 / 4 = 1.
      for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    }
  }
  return out;
}

}  // namespace

std::vector<MipLevel> mipChain(const uint8_t* rgba, int width, int height) {
  std::vector<MipLevel> levels;
  // A null or empty image gives an empty chain, as a 1x1 image does.
  if (!rgba || width < 1 || height < 1) return levels;
  const uint8_t* src = rgba;
  int w = width, h = height;
  while (w > 1 || h > 1) {
    levels.push_back(halved(src, w, h));
    src = levels.back().rgba.data();
    w = levels.back().width;
    h = levels.back().height;
  }
  return levels;
}

}  // namespace platform
