#pragma once
// Mipmap levels of an RGBA8 image made on the CPU, each the 2x2 average of the level above.
// Cheaper than the driver's own mipmap generation on a software GPU, which draws every level
// through blit shaders it first has to compile.
#include <cstdint>
#include <vector>

namespace platform {

struct MipLevel {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// The levels below the base image, down to 1x1 (none for a 1x1 image). Each is
// max(1, size / 2) of the one above, as GL sizes them; an odd row or column averages with
// its edge neighbour clamped.
std::vector<MipLevel> mipChain(const uint8_t* rgba, int width, int height);

}  // namespace platform
