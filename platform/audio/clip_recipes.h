#pragma once
// The named sound recipes the game's clips are synthesised from. Each recipe runs once per
// process; its result is cached and shared.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace platform {

constexpr int kClipSampleRate = 44100;

// The cached samples of a recipe, or null (with an error naming it) when no recipe has that name.
std::shared_ptr<const ClipData> synthesizeClip(const std::string& recipe, std::string& error);
// Starts making every recipe's clip on worker threads, so that the scenes a windowed run loads
// find them made; synthesizeClip waits for one still in the making.
void prepareClipRecipes();
// Every recipe name, in a stable order.
std::vector<std::string> clipRecipeNames();

}  // namespace platform
