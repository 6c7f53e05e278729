/*
 * Keeps the game's log in one process-wide state: the entries, the frame to stamp, the echo switch
 * and a single listener. The channel helpers funnel into write, which stores the entry, then
 * echoes it, then calls the listener. Nothing here locks, so calls from several threads need
 * ordering outside.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {
struct LogState {
  std::vector<LogEntry> entries;
  std::function<void(const LogEntry&)> listener;
  long frame = 0;
  bool echo = true;
};
// Built on first use, so code that logs during static initialisation already finds it ready.
LogState& state() {
  static LogState s;
  return s;
}
}  // namespace

const char* logChannelName(LogChannel c) {
  switch (c) {
    case LogChannel::Info: return "info";
    case LogChannel::Warning: return "warning";
    case LogChannel::Error: return "error";
  }
  return "info";
}

void Log::info(const std::string& text) { write(LogChannel::Info, text); }
void Log::warning(const std::string& text) { write(LogChannel::Warning, text); }
void Log::error(const std::string& text) { write(LogChannel::Error, text); }

void Log::write(LogChannel channel, const std::string& text) {
  auto& s = state();
  // Keep memory bounded in very long runs: the oldest half goes when the log is huge.
  if (s.entries.size() >= 100000) s.entries.erase(s.entries.begin(), s.entries.begin() + 50000);
  // Right after a trim this is entry 50001, and count sees only what was kept.
  s.entries.push_back({s.frame, channel, text});
  if (s.echo) std::fprintf(stderr, "[%s] %s\n", logChannelName(channel), text.c_str());
  // The reference points into the entry list, so a listener that keeps the entry must copy it.
  if (s.listener) s.listener(s.entries.back());
}

const std::vector<LogEntry>& Log::entries() { return state().entries; }
void Log::clear() { state().entries.clear(); }
void Log::setEcho(bool echo) { state().echo = echo; }
void Log::setListener(std::function<void(const LogEntry&)> listener) { state().listener = std::move(listener); }
void Log::setFrame(long frame) { state().frame = frame; }

size_t Log::count(LogChannel channel, const std::string& text) {
  const auto& e = state().entries;
  return static_cast<size_t>(
      std::count_if(e.begin(), e.end(), [&](const LogEntry& x) { return x.channel == channel && x.text == text; }));
}

}  // namespace platform
