#pragma once
// Every JSON file the game reads (scenes, prefabs, the build list, the store, settings, input
// scripts, links, quality levels) is parsed here. Text nested deeper than any of them needs is
// refused before parsing: copying, printing or walking a document recurses once per level, and a
// hostile file nested a hundred thousand levels deep would overflow the stack.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace platform {

constexpr int kMaxJsonDepth = 64;

// Parses `text` into `out`; false with `error` ("not valid JSON (...)" or "nested more than 64
// levels deep") otherwise.
bool parseJson(std::string_view text, nlohmann::json& out, std::string& error);

// Reads a whole file and parses it; false with `error` also when the file cannot be read.
bool parseJsonFile(const std::string& path, nlohmann::json& out, std::string& error);

}  // namespace platform
