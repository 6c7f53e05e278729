/*
 * Holds the settings in memory as typed values, checked against one table of entries, and mirrors
 * them to a JSON file. Opening inspects the path, reads the text and hands it to the loader, which
 * takes the usable parts and names the rest in a warning. Setters that change something raise the
 * revision and mark the object dirty; a later save writes the whole text again. Two flags steer
 * the writing: one says a save is due, the other, cleared while opening, blocks writes to a file
 * that must stay as it is.
 */
#include "platform/data/player_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/core/xdg_folders.h"
#include "platform/data/prefs_file.h"
#include "platform/input/key_code.h"

namespace platform {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// The alternative held by `fallback` fixes the entry's kind; `fit` picks its check from it.
struct Entry {
  const char* name;
  PlayerSettings::Value fallback;
  float lo = 0, hi = 0;                // numbers: the allowed range
  std::vector<const char*> choices{};  // strings: the allowed texts
};

// The texts are spelled as std::string because a bare literal could select the bool alternative
// under older variant conversion rules.
const std::vector<Entry>& entries() {
  static const std::vector<Entry> table{
      {"masterVolume", 1.0f, 0, 1},
      {"effectsVolume", 1.0f, 0, 1},
      {"engineVolume", 1.0f, 0, 1},
      {"fullScreen", false},
      {"vsync", true},
      {"renderScale", 1.0f, 0.25f, 1},
      {"cameraDistance", 1.0f, 0.5f, 2},
      {"fieldOfView", 60.0f, 40, 100},
      {"speedUnit", std::string("km/h"), 0, 0, {"km/h", "mph"}},
      {"touchSteering", std::string("pads"), 0, 0, {"pads", "tilt"}},
      {"autoAccelerate", false},
  };
  return table;
}

const Entry* findEntry(const std::string& name) {
  for (const Entry& e : entries())
    if (name == e.name) return &e;
  return nullptr;
}

// The value as the entry's kind, or nothing when it does not fit.
std::optional<PlayerSettings::Value> fit(const Entry& e, const Json& j) {
  if (std::holds_alternative<bool>(e.fallback)) {
    if (j.is_boolean()) return j.get<bool>();
  } else if (std::holds_alternative<float>(e.fallback)) {
    if (j.is_number()) {
      // The range is tested as a double, before narrowing. For renderScale 0.25 and 1 pass, while
      // 0.2, 1.5 and NaN are refused.
      double v = j.get<double>();
      if (std::isfinite(v) && v >= e.lo && v <= e.hi) return static_cast<float>(v);
    }
  } else if (std::holds_alternative<std::string>(e.fallback)) {
    if (j.is_string())
      for (const char* c : e.choices)
        if (j.get<std::string>() == c) return j.get<std::string>();
  }
  return std::nullopt;
}

Json toJson(const PlayerSettings::Value& v) {
  if (const float* f = std::get_if<float>(&v)) {
    // The float's shortest decimal form, so the file reads 0.7 and not 0.6999999284744263.
    char text[32];
    // to_chars writes no terminator and strtod needs one; a float's shortest form leaves ample
    // room in 32 bytes. Narrowing the result gives the same float back, so `set` can recognise an
    // unchanged value.
    auto end = std::to_chars(text, text + sizeof text, *f).ptr;
    *end = '\0';
    return Json(std::strtod(text, nullptr));
  }
  return std::visit([](auto&& x) { return Json(x); }, v);
}

// Compares as long long before narrowing to int, and leaves `out` untouched on failure, so the
// caller's default survives.
bool readSide(const Json& j, const char* field, int lo, int hi, int& out) {
  if (!j.contains(field) || !j[field].is_number_integer()) return false;
  long long v = j[field].get<long long>();
  if (v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Not owned: whoever installs an object must keep it alive while it is installed.
PlayerSettings* g_instance = nullptr;

}  // namespace

std::string PlayerSettings::defaultPath() {
  return (xdgFolder("XDG_CONFIG_HOME", ".config") / "skidline" / "settings.json").string();
}

// The fallback has an empty path, so its saves succeed without writing. After setInstance(nullptr)
// the next call returns to it, with whatever values were set in it earlier.
PlayerSettings& PlayerSettings::instance() {
  if (!g_instance) {
    static PlayerSettings fallback;
    g_instance = &fallback;
  }
  return *g_instance;
}

void PlayerSettings::setInstance(PlayerSettings* settings) { g_instance = settings; }

// Defaults go in first because loading overwrites only the entries a file names. resetToDefaults
// marks the object dirty, which is undone here so that merely constructing it causes no write.
PlayerSettings::PlayerSettings(std::string path) {
  resetToDefaults();
  dirty_ = false;
  if (!path.empty()) open(path);
}

std::vector<std::string> PlayerSettings::entryNames() {
  std::vector<std::string> names;
  for (const Entry& e : entries()) names.emplace_back(e.name);
  return names;
}

// Bindings and the window place are left as they are; clearBindings handles the former.
void PlayerSettings::resetToDefaults() {
  values_.clear();
  for (const Entry& e : entries()) values_[e.name] = e.fallback;
  changed();
}

void PlayerSettings::changed() {
  ++revision_;
  dirty_ = true;
}

// Entries the file lacks keep the value already held, which right after construction is the
// default. Saving is switched on again for the new path, then off by the cases below that must not
// write.
void PlayerSettings::open(const std::string& path) {
  path_ = path;
  dirty_ = false;
  saving_ = true;
  PrefsFileState file = inspectPrefsFile(path);
  auto stopSaving = [this](const std::string& why) {
    // Never written over: the player may still get it back.
    Log::error("The settings file '" + path_ + "' " + why + "; the default settings are used and not saved");
    saving_ = false;
  };
  switch (file.kind) {
    case PrefsFileState::Missing: return;  // no file yet: the defaults, written at the first change
    case PrefsFileState::Unreachable: return stopSaving("cannot be read (" + file.problem + ")");
    case PrefsFileState::NotRegular: return stopSaving("is not a regular file");
    case PrefsFileState::Regular: break;
  }
  std::string text, problem;
  // The file can change between the inspection and this read, so a failure here also ends saving.
  if (!readRegularFile(file.target, text, problem)) return stopSaving("cannot be read (" + problem + ")");
  // Set before `load`, which renames or copies `path_`: those steps must act on the file itself
  // and not on the link.
  path_ = file.target;  // a link to the file stays a link
  if (!file.writable) {
    // Read, but never moved or written over: the player (or the system) made it read-only.
    Log::warning("The settings file '" + path + "' is read-only; changes are kept for this run only");
    saving_ = false;
    load(text, false);
    return;
  }
  load(text, true);
}

void PlayerSettings::load(const std::string& text, bool mayKeepAside) {
  std::vector<std::string> reset;
  Json j;
  try {
    j = Json::parse(text);
  } catch (const std::exception&) { j = nullptr; }
  // Blank text fails the parse above and leaves null, so this test has to come after it to turn
  // that null into an empty object.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) j = Json::object();  // an empty file: defaults
  std::error_code ec;
  std::string aside = path_ + ".corrupt";
  // Valid JSON of another kind, such as a bare list, ends here too, since it has no entries to
  // take.
  if (!j.is_object()) {
    // Nothing readable: the file is kept aside for the player and the defaults serve.
    if (!mayKeepAside) {
      Log::warning("The settings file '" + path_ + "' could not be read; the default settings are used");
      return;
    }
    fs::rename(path_, aside, ec);
    if (ec) {
      Log::warning("The settings file '" + path_ + "' could not be read and could not be kept aside (" + ec.message() +
                   "); the default settings are used and not saved");
      saving_ = false;
      return;
    }
    Log::warning("The settings file '" + path_ + "' could not be read; it was kept as '" + aside +
                 "' and the default settings are used");
    // The rename has emptied the path, so the next flush writes a fresh file with the defaults.
    dirty_ = true;
    return;
  }
  // Each key stands alone: a bad one only adds its name to `reset` and keeps the value held
  // before.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    if (key == "bindings") {
      if (!it->is_object()) {
        reset.push_back(key);
        continue;
      }
      for (auto b = it->begin(); b != it->end(); ++b) {
        const Json& v = *b;
        Binding binding;
        bool ok = v.is_object();
        // The text is stored in `binding` while it is checked. A bad key or pad drops the whole
        // binding, even when the other half is valid.
        if (ok && v.contains("key")) ok = v["key"].is_string() && validKeyText(binding.key = v["key"].get<std::string>());
        if (ok && v.contains("pad")) ok = v["pad"].is_string() && validPadText(binding.pad = v["pad"].get<std::string>());
        if (ok)
          bindings_[b.key()] = binding;
        else
          reset.push_back("bindings." + b.key());
      }
    } else if (key == "window") {
      WindowPlace w;
      int x = 0, y = 0;
      // Width and height are both required, x and y optional. All are read into a copy, so one bad
      // side rejects the whole place: a width of 100 is below 160, and the file's x and y are then
      // ignored as well.
      bool ok = it->is_object() && readSide(*it, "width", 160, 16384, w.width) && readSide(*it, "height", 120, 16384, w.height);
      if (ok && it->contains("x")) {
        ok = readSide(*it, "x", -100000, 100000, x);
        w.x = x;
      }
      if (ok && it->contains("y")) {
        ok = readSide(*it, "y", -100000, 100000, y);
        w.y = y;
      }
      if (ok)
        window_ = w;
      else
        reset.push_back(key);
    } else if (const Entry* e = findEntry(key)) {
      if (auto v = fit(*e, *it))
        values_[key] = *v;
      else
        reset.push_back(key);
    } else {
      // An unknown name counts as unusable too. It is lost from the rewritten file but survives in
      // the copy kept aside.
      reset.push_back(key);
    }
  }
  dirty_ = false;
  if (reset.empty()) return;
  std::string names;
  for (const std::string& r : reset) names += (names.empty() ? "" : ", ") + r;
  // The player's file as it was stays beside the cleaned one; without that copy it is not written over.
  if (mayKeepAside) fs::copy_file(path_, aside, fs::copy_options::overwrite_existing, ec);
  // `ec` can only be set if the copy was tried. The copy replaces an older one of the same name,
  // so only the latest bad file is kept.
  if (!mayKeepAside || ec) {  // not written over either
    Log::warning("The settings file '" + path_ + "' had entries that could not be used (" + names +
                 "); they are back at their defaults" + (mayKeepAside ? " for this run, and the file is left as it is" : ""));
    saving_ = false;
    return;
  }
  Log::warning("The settings file '" + path_ + "' had entries that could not be used (" + names +
               "); they are back at their defaults and the file as it was is kept as '" + aside + "'");
  // Makes the next flush write the cleaned text, now that the copy exists.
  dirty_ = true;
}

// Like the other getters, gives the zero value of its type for an unknown key or one of another
// kind, without adding an entry.
bool PlayerSettings::getBool(const std::string& key) const {
  auto it = values_.find(key);
  const bool* b = it == values_.end() ? nullptr : std::get_if<bool>(&it->second);
  return b && *b;
}

int PlayerSettings::getInt(const std::string& key) const {
  auto it = values_.find(key);
  const int* i = it == values_.end() ? nullptr : std::get_if<int>(&it->second);
  return i ? *i : 0;
}

float PlayerSettings::getFloat(const std::string& key) const {
  auto it = values_.find(key);
  const float* f = it == values_.end() ? nullptr : std::get_if<float>(&it->second);
  return f ? *f : 0.0f;
}

std::string PlayerSettings::getString(const std::string& key) const {
  auto it = values_.find(key);
  const std::string* s = it == values_.end() ? nullptr : std::get_if<std::string>(&it->second);
  return s ? *s : std::string();
}

// Passes the value through JSON so that code and file obey the same check. An int is therefore
// accepted for a number entry: 70 for fieldOfView is stored as 70.0f. An equal value returns true
// without touching the revision or the dirty flag.
bool PlayerSettings::set(const std::string& key, const Value& value) {
  const Entry* e = findEntry(key);
  if (!e) return false;
  auto v = fit(*e, toJson(value));
  if (!v) return false;
  if (values_[key] == *v) return true;
  values_[key] = *v;
  changed();
  return true;
}

std::optional<PlayerSettings::Binding> PlayerSettings::binding(const std::string& action) const {
  auto it = bindings_.find(action);
  if (it == bindings_.end()) return std::nullopt;
  return it->second;
}

// Setting the same texts again is no change, so it neither wakes those watching the revision nor
// causes a write.
void PlayerSettings::setBinding(const std::string& action, const Binding& binding) {
  auto it = bindings_.find(action);
  if (it != bindings_.end() && it->second.key == binding.key && it->second.pad == binding.pad) return;
  bindings_[action] = binding;
  changed();
}

void PlayerSettings::clearBindings() {
  if (bindings_.empty()) return;
  bindings_.clear();
  changed();
}

// An unset x or y differs from 0: the first means centred, the second a real position.
void PlayerSettings::setWindow(const WindowPlace& place) {
  if (place.x == window_.x && place.y == window_.y && place.width == window_.width && place.height == window_.height) return;
  window_ = place;
  changed();
}

bool PlayerSettings::validKeyText(const std::string& key) { return key.empty() || key == "none" || keyFromName(key); }

bool PlayerSettings::validPadText(const std::string& pad) {
  if (pad.empty() || pad == "none") return true;
  // The two-digit limit keeps atoi far from overflow; "100" is refused by length before its value
  // is looked at.
  auto number = [](const std::string& digits, int limit) {
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    return std::atoi(digits.c_str()) < limit;
  };
  if (pad.rfind("button ", 0) == 0) return number(pad.substr(7), kGamepadButtonCount);
  // Five characters of "axis " and one sign leave the digits. "axis 5+" has 7 characters, so one
  // is taken and 5 is below 6; "axis 6+" fails the limit and "axis +" the length test.
  if (pad.rfind("axis ", 0) == 0 && pad.size() > 6 && (pad.back() == '+' || pad.back() == '-'))
    return number(pad.substr(5, pad.size() - 6), 6);
  return false;
}

// An empty key or pad is left out, and reading the file back gives the same empty text, meaning
// the action's default.
std::string PlayerSettings::text() const {
  Json j = Json::object();
  for (auto& entry : values_) j[entry.first] = toJson(entry.second);
  Json b = Json::object();
  for (auto& entry : bindings_) {
    Json one = Json::object();
    if (!entry.second.key.empty()) one["key"] = entry.second.key;
    if (!entry.second.pad.empty()) one["pad"] = entry.second.pad;
    b[entry.first] = one;
  }
  j["bindings"] = b;
  Json w = {{"width", window_.width}, {"height", window_.height}};
  if (window_.x) w["x"] = *window_.x;
  if (window_.y) w["y"] = *window_.y;
  j["window"] = w;
  return j.dump(2) + "\n";
}

// The flag is cleared before the outcome is known, so after a failed write flushIfChanged stays
// quiet until the next change instead of trying on every call.
bool PlayerSettings::save() {
  dirty_ = false;
  if (path_.empty()) return true;  // held in memory only
  if (!saving_) return false;      // a file the game must not write over
  std::string problem;
  // The path is inspected anew for each save, so the replacement takes the mode and owner the file
  // has now. `failing_` limits the log to the first failure until a write succeeds.
  if (replaceFileAtomically(inspectPrefsFile(path_), text(), nullptr, problem) != FileWrite::Written) {
    if (!failing_) Log::error("Settings are not saved to '" + path_ + "': " + problem);
    failing_ = true;
    return false;
  }
  failing_ = false;
  return true;
}

}  // namespace platform
