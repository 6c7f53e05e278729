#include "platform/data/store.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  if (xdg && *xdg) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
  else base = fs::temp_directory_path();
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
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // no file yet: defaults
  std::stringstream ss;
  ss << in.rdbuf();
  in.close();
  try {
    auto j = nlohmann::json::parse(ss.str());
    if (!j.is_object()) throw std::runtime_error("not an object");
    for (auto& [k, v] : j.items()) {
      if (v.is_number_integer()) {
        auto n = v.get<long long>();
        values_[k] = static_cast<int>(n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : n));
      } else if (v.is_number()) {
        values_[k] = v.get<float>();
      } else if (v.is_string()) {
        values_[k] = v.get<std::string>();
      }
    }
  } catch (const std::exception&) {
    values_.clear();
    std::error_code ec;
    fs::rename(path, path + ".corrupt", ec);
    Log::warning("The settings file '" + path + "' was unreadable and was kept aside as '" + path +
                 ".corrupt'; starting with defaults");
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

bool Store::save() {
  dirty_ = false;
  if (path_.empty()) return true;  // an in-memory store
  nlohmann::json j = nlohmann::json::object();
  for (auto& [k, v] : values_) std::visit([&](auto&& x) { j[k] = x; }, v);
  std::error_code ec;
  fs::path p(path_);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::string tmp = path_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << '\n';
    out.flush();
    if (!out) {
      Log::error("Could not write the settings file '" + tmp + "'");
      dirty_ = true;
      return false;
    }
  }
  if (beforeRename_ && !beforeRename_()) return false;  // simulated crash
  fs::rename(tmp, path_, ec);
  if (ec) {
    Log::error("Could not replace the settings file '" + path_ + "': " + ec.message());
    dirty_ = true;
    return false;
  }
  return true;
}

}  // namespace platform
