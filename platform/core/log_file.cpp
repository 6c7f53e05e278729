/*
 * Writes log entries to a file as text lines. Until open succeeds, write drops what it is given.
 */
#include "platform/core/log_file.h"

#include <filesystem>

#include "platform/core/xdg_folders.h"

namespace platform {

namespace fs = std::filesystem;

std::string LogFile::defaultFolder() { return (xdgFolder("XDG_STATE_HOME", ".local/state") / "skidline").string(); }

LogFile::~LogFile() {
  if (file_) std::fclose(file_);
}

bool LogFile::open(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  fs::path current = fs::path(folder) / "skidline.log";
  // The rename replaces an older skidline.log.1, so one earlier run is kept. On a first run there
  // is nothing to move.
  if (fs::is_regular_file(current, ec)) fs::rename(current, fs::path(folder) / "skidline.log.1", ec);
  file_ = std::fopen(current.c_str(), "w");
  if (!file_) return false;
  path_ = current.string();
  return true;
}

void LogFile::write(const LogEntry& entry) {
  if (!file_) return;
  std::fprintf(file_, "%ld [%s] %s\n", entry.frame, logChannelName(entry.channel), entry.text.c_str());
  std::fflush(file_);
}

}  // namespace platform
