#pragma once
// The game's log: information, warning and error channels with plain-text messages.
// Every message is kept with its frame so headless runs can dump it.
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class LogChannel { Info, Warning, Error };
const char* logChannelName(LogChannel c);

struct LogEntry {
  long frame = 0;
  LogChannel channel = LogChannel::Info;
  std::string text;
};

class Log {
 public:
  static void info(const std::string& text);
  static void warning(const std::string& text);
  static void error(const std::string& text);
  static void write(LogChannel channel, const std::string& text);

  static const std::vector<LogEntry>& entries();
  static void clear();
  // Messages also go to standard error unless quiet (tests and headless runs may turn it off).
  static void setEcho(bool echo);
  // Called for each message, e.g. by tests that watch the log.
  static void setListener(std::function<void(const LogEntry&)> listener);
  // Frame number stamped on new entries; the engine keeps it current.
  static void setFrame(long frame);
  static size_t count(LogChannel channel, const std::string& text);
};

}  // namespace platform
