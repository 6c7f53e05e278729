#include "platform/data/store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"

namespace platform {

namespace fs = std::filesystem;

namespace {
Store* g_instance = nullptr;
}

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

void Store::open(const std::string& path) {
  path_ = path;
  values_.clear();
  dirty_ = false;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    Log::error("The settings file '" + path + "' is a directory; progress will not be saved");
    path_.clear();
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // no file yet: defaults
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  try {
    auto j = nlohmann::json::parse(ss.str());
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto& [k, v] : j.items()) {
      if (v.is_number_unsigned()) {
        auto n = v.get<unsigned long long>();
        values_[k] = n > static_cast<unsigned long long>(INT32_MAX) ? INT32_MAX : static_cast<int>(n);
      } else if (v.is_number_integer()) {
        auto n = v.get<long long>();
        values_[k] = static_cast<int>(n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : n));
      } else if (v.is_number()) {
        double d = v.get<double>();
        constexpr double kMax = std::numeric_limits<float>::max();
        values_[k] = static_cast<float>(d < -kMax ? -kMax : (d > kMax ? kMax : d));
      } else if (v.is_string()) {
        values_[k] = v.get<std::string>();
      }
    }
  } catch (const std::exception&) {
    values_.clear();
    std::string aside = path + ".corrupt";
    fs::rename(path, aside, ec);
    if (ec)
      Log::warning("The settings file '" + path + "' was unreadable and could not be kept aside as '" + aside + "' (" +
                   ec.message() + "); starting with defaults");
    else
      Log::warning("The settings file '" + path + "' was unreadable and was kept aside as '" + aside +
                   "'; starting with defaults");
  }
}

int Store::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* i = std::get_if<int>(&it->second)) return *i;
  return fallback;
}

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

namespace {
// Writes the whole text and forces it to the disk before returning, so a rename after it can
// never expose a half-written file.
bool writeDurably(const std::string& file, const std::string& text) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}
}  // namespace

bool Store::save() {
  dirty_ = false;
  if (path_.empty()) return true;  // an in-memory store
  nlohmann::json j = nlohmann::json::object();
  // (No structured binding in the lambda: clang 14, used for fuzzing, refuses to capture one.)
  for (auto& entry : values_) std::visit([&](auto&& x) { j[entry.first] = x; }, entry.second);
  std::error_code ec;
  fs::path p(path_);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::string tmp = path_ + ".tmp";
  // Text that is not valid UTF-8 is written with replacement characters rather than failing.
  std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (!writeDurably(tmp, text)) {
    reportFailure("Could not write the settings file '" + tmp + "'");
    return false;
  }
  if (beforeRename_ && !beforeRename_()) {  // a simulated crash: the old file stays as it was
    dirty_ = true;
    return false;
  }
  fs::rename(tmp, path_, ec);
  if (ec) {
    reportFailure("Could not replace the settings file '" + path_ + "': " + ec.message());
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
