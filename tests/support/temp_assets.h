#pragma once
// A throwaway assets folder for tests: write files into it; it is removed afterwards.
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

class TempAssets {
 public:
  TempAssets() : TempAssets(std::filesystem::temp_directory_path()) {}
  // In a folder of the test's choosing (one in memory, say, for thousands of synced writes).
  explicit TempAssets(const std::filesystem::path& base) {
    static std::atomic<int> counter{0};
    dir_ = base / ("skidline-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  ~TempAssets() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  std::string dir() const { return dir_.string(); }
  std::string path(const std::string& relative) const { return (dir_ / relative).string(); }
  void write(const std::string& relative, const std::string& text) const {
    auto p = dir_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace testsupport
