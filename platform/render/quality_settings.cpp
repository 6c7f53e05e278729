/*
 * Holds the list of quality levels, the selected index and a change counter in one shared state,
 * and fills the list from quality.json or a built-in table. load() builds a separate list and
 * hands it to setLevels() only after every level and the default index have been accepted, so a
 * file with one bad entry is never half applied. Both setLevels() and setQualityLevel() raise the
 * counter, which lets a reader detect a change by comparing numbers.
 */
#include "platform/render/quality_settings.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/data/json_text.h"

namespace platform {

namespace {
// Starts with the built-in levels at index 3, "High", so queries work before load() has run.
struct QualityState {
  std::vector<QualityLevel> levels = QualitySettings::builtInLevels();
  int index = 3;
  unsigned long changes = 0;
};
// Built on first use, so callers in other files do not depend on the order of static
// initialisation.
QualityState& state() {
  static QualityState s;
  return s;
}

// Fields absent from the object keep the values already in out, so a partial level gets the
// QualityLevel defaults; only the name is required. On false, out may be partly filled and must be
// thrown away.
bool readLevel(const nlohmann::json& j, QualityLevel& out, std::string& error) {
  if (!j.is_object()) {
    error = "expected an object";
    return false;
  }
  for (auto& item : j.items()) {
    // Named references, not a structured binding: clang 14 (the fuzzing build) cannot capture one.
    const std::string& key = item.key();
    const nlohmann::json& v = item.value();
    // The type of the field picks the conversion, so a fraction given for an int field is cut off:
    // 2.7 for antiAliasing is read as 2.
    auto number = [&](auto& field) {
      if (!v.is_number()) {
        error = key + ": expected a number";
        return false;
      }
      field = v.get<std::remove_reference_t<decltype(field)>>();
      return true;
    };
    bool ok = true;
    if (key == "name") {
      if (!v.is_string()) {
        error = "name: expected a string";
        return false;
      }
      out.name = v.get<std::string>();
    } else if (key == "shadows") {
      if (!v.is_boolean()) {
        error = "shadows: expected true or false";
        return false;
      }
      out.shadows = v.get<bool>();
    } else if (key == "renderScale")
      ok = number(out.renderScale);
    else if (key == "shadowResolution")
      ok = number(out.shadowResolution);
    else if (key == "antiAliasing")
      ok = number(out.antiAliasing);
    else if (key == "particleBudget")
      ok = number(out.particleBudget);
    else if (key == "drawDistance")
      ok = number(out.drawDistance);
    else if (key == "pixelLights")
      ok = number(out.pixelLights);
    else {
      // Unknown keys are refused, so a misspelt field is reported instead of silently leaving its
      // default.
      error = "unknown field '" + key + "'";
      return false;
    }
    if (!ok) return false;
  }
  if (out.name.empty()) {
    error = "name: missing";
    return false;
  }
  // Keep every setting within what the renderer can do.
  out.renderScale = std::clamp(out.renderScale, 0.5f, 1.0f);
  out.shadowResolution = std::clamp(out.shadowResolution, 256, 4096);
  // Rounds down to a sample count in use: 8 becomes 4, 3 becomes 2, and 1 or a negative number
  // becomes 0.
  out.antiAliasing = out.antiAliasing >= 4 ? 4 : out.antiAliasing >= 2 ? 2 : 0;
  out.particleBudget = std::clamp(out.particleBudget, 0, 100000);
  out.drawDistance = std::clamp(out.drawDistance, 1.0f, 100000.0f);
  out.pixelLights = std::clamp(out.pixelLights, 0, 16);
  return true;
}
}  // namespace

// Callers select "High" by its position, index 3, so adding or reordering rows means changing that
// number in load() and QualityState.
const std::vector<QualityLevel>& QualitySettings::builtInLevels() {
  static const std::vector<QualityLevel> levels{
      {"Very Low", 0.5f, false, 512, 0, 200, 300, 2},    {"Low", 0.6f, false, 512, 0, 400, 500, 4},
      {"Medium", 0.75f, false, 1024, 2, 800, 700, 8},    {"High", 1.0f, true, 1024, 4, 1500, 1000, 8},
      {"Very High", 1.0f, true, 2048, 4, 3000, 1500, 8}, {"Ultra", 1.0f, true, 2048, 4, 5000, 2000, 8},
  };
  return levels;
}

std::vector<std::string> QualitySettings::names() {
  std::vector<std::string> out;
  for (auto& l : state().levels) out.push_back(l.name);
  return out;
}

int QualitySettings::count() { return static_cast<int>(state().levels.size()); }
int QualitySettings::getQualityLevel() { return state().index; }

void QualitySettings::setQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  // Every change applies from the next frame, the expensive ones too.
  int clamped = std::clamp(index, 0, std::max(0, count() - 1));
  if (clamped != index)
    Log::warning("Quality level " + std::to_string(index) + " does not exist; using " + std::to_string(clamped));
  state().index = clamped;
  // Counts even when the index stays the same.
  ++state().changes;
}

// The reference points into the live list, so it must not be kept across setLevels() or load(). An
// empty list yields the fallback level.
const QualityLevel& QualitySettings::current() {
  static const QualityLevel fallback{"Default"};
  auto& s = state();
  if (s.levels.empty()) return fallback;
  return s.levels[std::clamp(s.index, 0, count() - 1)];
}

const std::vector<QualityLevel>& QualitySettings::levels() { return state().levels; }

void QualitySettings::setLevels(std::vector<QualityLevel> levels, int defaultIndex) {
  state().levels = std::move(levels);
  // The new list has to be in place first, because count() reads it.
  state().index = std::clamp(defaultIndex, 0, std::max(0, count() - 1));
  ++state().changes;
}

unsigned long QualitySettings::changeCount() { return state().changes; }

// A file that cannot be opened counts as normal: built-in levels, no log entry, true. Only a file
// with bad content returns false.
bool QualitySettings::load(const std::string& assetsDir) {
  const std::string path = assetsDir + "/quality.json";
  std::ifstream in(path);
  if (!in) {
    setLevels(builtInLevels(), 3);
    return true;
  }
  auto fail = [&](const std::string& what) {
    Log::error(path + ": " + what + "; using the built-in quality levels");
    setLevels(builtInLevels(), 3);
    return false;
  };
  in.close();
  nlohmann::json j;
  std::string problem;
  if (!parseJsonFile(path, j, problem)) return fail(problem);
  if (!j.is_object()) return fail("not a JSON object");
  // contains() is tested first because j is not const, so indexing an absent key would insert a
  // null.
  if (!j.contains("levels") || !j["levels"].is_array() || j["levels"].empty()) return fail("levels: expected a non-empty list");
  std::vector<QualityLevel> levels;
  for (size_t i = 0; i < j["levels"].size(); ++i) {
    QualityLevel l;
    std::string error;
    if (!readLevel(j["levels"][i], l, error)) return fail("levels[" + std::to_string(i) + "]: " + error);
    levels.push_back(l);
  }
  // Without a "default" entry the last level is chosen: index 2 in a list of three.
  int def = static_cast<int>(levels.size()) - 1;
  if (j.contains("default")) {
    const auto& d = j["default"];
    if (!d.is_number_integer()) return fail("default: expected a level index");
    // Checked as long long before narrowing, so a huge number cannot wrap into a valid index.
    long long v = d.get<long long>();
    if (v < 0 || v >= static_cast<long long>(levels.size())) return fail("default: no level " + std::to_string(v));
    def = static_cast<int>(v);
  }
  setLevels(std::move(levels), def);
  return true;
}

}  // namespace platform
