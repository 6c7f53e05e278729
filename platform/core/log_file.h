#pragma once
// The log kept on disk for players' bug reports: $XDG_STATE_HOME/skidline/skidline.log (by
// default ~/.local/state/skidline/skidline.log). Each run starts a new file; the previous run's
// is kept as skidline.log.1.
#include <cstdio>
#include <string>

#include "platform/core/log.h"

namespace platform {

class LogFile {
 public:
  static std::string defaultFolder();

  LogFile() = default;
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Moves the last run's file aside and starts a fresh one; false (and nothing written) when the
  // folder cannot be made or the file cannot be opened.
  bool open(const std::string& folder);
  const std::string& path() const { return path_; }
  // One line per message, written through at once so a crash keeps what came before it.
  void write(const LogEntry& entry);

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

}  // namespace platform
