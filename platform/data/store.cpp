/*
 * Keeps settings in a typed in-memory map that is loaded from one JSON file and written back
 * whole. open() resets the state, inspects the path and hands the text to parse(), or calls
 * stopSaving() when the file must not be written. Setters and deletes touch the map and raise
 * dirty_; nothing reaches the disk until save() runs, directly or through flushIfChanged(). Three
 * flags steer that: dirty_ asks for a write, saving_ permits it, and failing_ keeps a run of
 * failed writes to one log line.
 */
#include "platform/data/store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/json_text.h"
#include "platform/data/prefs_file.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
// Not owned: whoever calls setInstance() must keep the store alive until another is installed.
Store* g_instance = nullptr;
}

// A variable that is set but empty counts as unset. HOME=/home/u without XDG_DATA_HOME gives
// /home/u/.local/share/skidline/prefs.json.
std::string Store::defaultPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  if (xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = fs::path(home) / ".local" / "share";
  else
    base = fs::temp_directory_path();
  return (base / "skidline" / "prefs.json").string();
}

// The fallback has no path, so its values live in memory only and save() reports success without
// writing.
Store& Store::instance() {
  if (!g_instance) {
    static Store fallback;
    g_instance = &fallback;
  }
  return *g_instance;
}

void Store::setInstance(Store* store) { g_instance = store; }

Store::Store(std::string path) {
  if (!path.empty()) open(path);
}

// Everything tied to the earlier file is reset first, so a store can be reopened on another path;
// changes not yet saved are dropped.
void Store::open(const std::string& path) {
  path_ = path;
  values_.clear();
  dirty_ = false;
  failing_ = false;
  saving_ = true;
  if (path.empty()) return;
  PrefsFileState file = inspectPrefsFile(path);
  switch (file.kind) {
    case PrefsFileState::Missing: return;  // no file yet: defaults
    case PrefsFileState::Unreachable:
      return stopSaving(true, "The settings file '" + path + "' cannot be read (" + file.problem +
                                  "); playing with defaults, and progress will not be saved in this run");
    case PrefsFileState::NotRegular: {
      std::error_code ec;
      if (fs::is_directory(file.target, ec))
        return stopSaving(true, "The settings file '" + path + "' is a directory; progress will not be saved");
      return stopSaving(true, "The settings file '" + path + "' is not a regular file; progress will not be saved");
    }
    case PrefsFileState::Regular: break;
  }
  std::string text, problem;
  // A file that passes inspection can still fail to read; saving stops here too, or the next
  // save() would replace contents that never got loaded.
  if (!readRegularFile(file.target, text, problem))
    return stopSaving(true, "The settings file '" + path + "' cannot be read (" + problem +
                                "); playing with defaults, and progress will not be saved in this run");
  if (!file.writable) {
    // Read, but never written over: the player (or the system) made it read-only.
    parse(text, "");  // a corrupt read-only file stays where it is
    return stopSaving(false, "The settings file '" + path + "' is read-only; progress will not be saved");
  }
  parse(text, file.target);
}

// Reads the JSON text; a corrupt file at `target` is set aside (none given: it stays in place).
void Store::parse(const std::string& text, const std::string& target) {
  try {
    nlohmann::json j;
    std::string problem;
    if (!parseJson(text, j, problem)) throw std::runtime_error(problem);
    if (!j.is_object()) throw std::runtime_error("not an object");
    // Booleans, nulls, arrays and nested objects match no branch and are dropped, so the next
    // save() writes the file without them.
    for (auto& [k, v] : j.items()) {
      // Tested before is_number_integer(), which is also true for unsigned numbers. 3000000000 is
      // held at 2147483647 instead of wrapping negative.
      if (v.is_number_unsigned()) {
        auto n = v.get<unsigned long long>();
        values_[k] = n > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
      } else if (v.is_number_integer()) {
        auto n = v.get<long long>();
        values_[k] = static_cast<int>(n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : n));
      } else if (v.is_number()) {
        // Clamped as a double, because converting one beyond float's range is undefined: 1e300
        // becomes the largest float.
        double d = v.get<double>();
        constexpr double kMax = std::numeric_limits<float>::max();
        values_[k] = static_cast<float>(d < -kMax ? -kMax : (d > kMax ? kMax : d));
      } else if (v.is_string()) {
        values_[k] = v.get<std::string>();
      }
    }
  } catch (const std::exception&) {
    values_.clear();
    if (target.empty()) {
      Log::warning("The settings file '" + path_ + "' was unreadable; starting with defaults");
      return;
    }
    std::error_code ec;
    std::string aside = target + ".corrupt";
    fs::rename(target, aside, ec);
    if (ec)
      Log::warning("The settings file '" + path_ + "' was unreadable and could not be kept aside as '" + aside + "' (" +
                   ec.message() + "); starting with defaults");
    else
      Log::warning("The settings file '" + path_ + "' was unreadable and was kept aside as '" + aside +
                   "'; starting with defaults");
  }
}

void Store::stopSaving(bool error, const std::string& message) {
  saving_ = false;
  if (error)
    Log::error(message);
  else
    Log::warning(message);
}

// No conversion from other types: a stored 2.5 or "3" gives the fallback.
int Store::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

// Whole numbers in the JSON load as int, so an int is accepted here; without that a 3 would read
// as the fallback.
float Store::getFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* f = std::get_if<float>(&it->second)) return *f;
  if (auto* i = std::get_if<int>(&it->second)) return static_cast<float>(*i);
  return fallback;
}

std::string Store::getString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

// An equal value leaves dirty_ alone, so setting it every frame causes no writes. The type counts
// too: over a stored float 1.0, setting int 1 is a change.
void Store::setInt(const std::string& key, int value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == Value{value}) return;
  values_[key] = value;
  dirty_ = true;
}

void Store::setFloat(const std::string& key, float value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == Value{value}) return;
  values_[key] = value;
  dirty_ = true;
}

void Store::setString(const std::string& key, const std::string& value) {
  auto it = values_.find(key);
  if (it != values_.end() && it->second == Value{value}) return;
  values_[key] = value;
  dirty_ = true;
}

void Store::deleteKey(const std::string& key) {
  if (values_.erase(key)) dirty_ = true;
}

void Store::deleteAll() {
  if (!values_.empty()) dirty_ = true;
  values_.clear();
}

// dirty_ drops first and is raised again only for an abandoned or failed write, which is worth a
// retry. When saving is off it stays down, so flushIfChanged() does not come back every frame.
bool Store::save() {
  dirty_ = false;
  if (path_.empty()) return true;  // an in-memory store
  if (!saving_) return false;      // reported when the file was opened
  // Starting as an object makes an empty map write {}; a null would be rejected by parse().
  nlohmann::json j = nlohmann::json::object();
  // (No structured binding in the lambda: clang 14, used for fuzzing, refuses to capture one.)
  for (auto& entry : values_) std::visit([&](auto&& x) { j[entry.first] = x; }, entry.second);
  // Text that is not valid UTF-8 is written with replacement characters rather than failing.
  std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Looked at again on every write: the file may have been swapped or made read-only meanwhile.
  PrefsFileState file = inspectPrefsFile(path_);
  // Missing passes both checks, so a file deleted during the run is written anew.
  if (file.kind == PrefsFileState::NotRegular || file.kind == PrefsFileState::Unreachable) {
    stopSaving(true, "The settings file '" + path_ + "' is no longer a regular file; progress will not be saved");
    return false;
  }
  if (file.kind == PrefsFileState::Regular && !file.writable) {
    stopSaving(false, "The settings file '" + path_ + "' is read-only; progress will not be saved");
    return false;
  }
  std::string problem;
  FileWrite result = replaceFileAtomically(file, text, beforeRename_, problem);
  if (result == FileWrite::Abandoned) {
    dirty_ = true;
    return false;
  }
  if (result == FileWrite::Failed) {
    reportFailure("Could not write the settings file '" + path_ + "': " + problem);
    return false;
  }
  failing_ = false;
  return true;
}

void Store::reportFailure(const std::string& message) {
  dirty_ = true;                       // tried again at the end of the next frame
  if (!failing_) Log::error(message);  // once per run of failures, not every frame
  failing_ = true;
}

}  // namespace platform
