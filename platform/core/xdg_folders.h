#pragma once
// The XDG base folders the game keeps its files in: the variable's folder when it is set,
// otherwise the usual place under $HOME (and the temporary folder without a home).
#include <cstdlib>
#include <filesystem>

namespace platform {

// xdgFolder("XDG_CONFIG_HOME", ".config") / "skidline" is where the settings live.
inline std::filesystem::path xdgFolder(const char* variable, const char* underHome) {
  if (const char* v = std::getenv(variable); v && *v) return v;
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / underHome;
  return std::filesystem::temp_directory_path();
}

}  // namespace platform
