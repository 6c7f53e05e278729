#pragma once
// The shipped assets folder's JSON files, read as they are on disk, for tests that check the
// game's own data.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace test {

inline nlohmann::json readAssetJson(const std::filesystem::path& relative) {
  std::ifstream in(std::filesystem::path(SKIDLINE_ASSETS_DIR) / relative);
  return nlohmann::json::parse(in);
}

// The scene names of build.json, in build order.
inline std::vector<std::string> shippedBuildList() {
  return readAssetJson("build.json").at("scenes").get<std::vector<std::string>>();
}

}  // namespace test
