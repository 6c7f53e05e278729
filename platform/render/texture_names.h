#pragma once
// Procedural textures: named patterns generated at load time (there are no image files).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// checker, asphalt, grass, dirt, sand, gravel, concrete, brick, wood, metal, stripes, noise,
// skidmark (soft-edged mark across u), particle (round soft spot), white.
const std::vector<std::string>& proceduralTextureNames();
// The size the renderer makes every pattern at but white (which is 4x4).
constexpr int kProceduralTextureSize = 256;
bool isProceduralTexture(const std::string& name);
// RGBA8 pixels of a square texture of the given size; an unknown name gives plain white.
std::vector<uint8_t> generateProceduralTexture(const std::string& name, int size);
// The same pixels, generated once per run and shared by every renderer.
const std::vector<uint8_t>& proceduralTexturePixels(const std::string& name, int size);
// Starts making every pattern but white at `size` on worker threads, so that a renderer's first
// frame finds them ready (a window and its GL context take longer to open than they take to make).
void prepareProceduralTextures(int size);

}  // namespace platform
