/*
 * Produces the list of axis entries that InputSystem reads, either from a built-in table or from
 * JSON text. Small builders set the usual values for each kind of source, and both paths use them,
 * so a gamepad or mouse entry in a file starts from the same numbers as a built-in one. parse
 * hands each list element to readEntry, stops at the first problem and turns it into one message.
 * The caller's settings change only after the whole list has been read.
 */
#include "platform/input/input_settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/data/json_text.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// The default rates of 1000 per second make an entry act like a plain switch: a 0.016 second frame
// allows a step of 16, so the value reaches 1 at once. Entries read from a file do not come
// through here and start at AxisSetting's 3 per second.
AxisSetting keys(std::string name, std::vector<KeyCode> positive, std::vector<KeyCode> negative = {}, float sensitivity = 1000,
                 float gravity = 1000, bool snap = false) {
  AxisSetting a;
  a.name = std::move(name);
  a.positive = std::move(positive);
  a.negative = std::move(negative);
  a.sensitivity = sensitivity;
  a.gravity = gravity;
  a.snap = snap;
  return a;
}

// Analog sources have no smoothing (no gravity): the value follows the device, scaled.
AxisSetting analog(std::string name, AxisKind kind, float sensitivity, float dead) {
  AxisSetting a;
  a.name = std::move(name);
  a.kind = kind;
  a.sensitivity = sensitivity;
  a.gravity = 0;
  a.dead = dead;
  return a;
}

AxisSetting gamepad(std::string name, int axis) {
  // With a dead zone of 0.19, a resting stick that reports 0.1 reads as 0.
  AxisSetting a = analog(std::move(name), AxisKind::Gamepad, 1, 0.19f);
  a.gamepadAxis = axis;
  return a;
}

// Triggers rest at 0 and pull to 1; the brake's reads negative.
AxisSetting trigger(std::string name, int axis, bool invert) {
  AxisSetting a = gamepad(std::move(name), axis);
  // Replaces the stick's wider dead zone so light pulls register: 0.1 reads as (0.1 - 0.05) /
  // 0.95, about 0.05, where 0.19 would swallow it.
  a.dead = 0.05f;
  a.invert = invert;
  return a;
}

AxisSetting mouse(std::string name, MouseAxis axis) {
  // Movement is in pixels, so 20 pixels in a frame read as 2; mouse values are not limited to 1.
  AxisSetting a = analog(std::move(name), AxisKind::Mouse, 0.1f, 0);
  a.mouseAxis = axis;
  return a;
}

const char* kindName(AxisKind k) {
  switch (k) {
    case AxisKind::Keys: return "keys";
    case AxisKind::Gamepad: return "gamepad";
    case AxisKind::Mouse: return "mouse";
  }
  return "keys";
}

// Reads one entry; on failure names the field and what is wrong with it.
bool readEntry(const Json& j, AxisSetting& a, std::string& field, std::string& problem) {
  static const char* const known[] = {"name",        "kind",    "positive", "negative", "gamepadAxis", "mouseAxis",
                                      "sensitivity", "gravity", "dead",     "snap",     "invert"};
  // Field names are checked before anything is read, so a misspelled field is reported instead of
  // silently leaving its default in force.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) {
      field = it.key();
      problem = "is not an input setting field";
      return false;
    }
  }
  // Always returns false, which lets every check report and leave in one return statement.
  auto fail = [&](const char* f, std::string p) {
    field = f;
    problem = std::move(p);
    return false;
  };

  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
    return fail("name", "must be a non-empty string");
  a.name = j["name"].get<std::string>();

  if (j.contains("kind")) {
    if (!j["kind"].is_string()) return fail("kind", "must be \"keys\", \"gamepad\" or \"mouse\"");
    std::string k = j["kind"];
    if (k == "keys")
      a.kind = AxisKind::Keys;
    else if (k == "gamepad")
      a.kind = AxisKind::Gamepad;
    else if (k == "mouse")
      a.kind = AxisKind::Mouse;
    else
      return fail("kind", "'" + k + "' is not \"keys\", \"gamepad\" or \"mouse\"");
  }
  // Analog sources have no smoothing and their own usual dead zone.
  if (a.kind == AxisKind::Gamepad) a = gamepad(a.name, 0);
  // Choosing an analog kind rebuilds the whole entry and keeps only its name. It therefore has to
  // follow the name and precede the other fields: a "dead" of 0.3 read earlier would be reset. The
  // axis passed here is a placeholder, since the checks at the end require the file to name one.
  if (a.kind == AxisKind::Mouse) a = mouse(a.name, MouseAxis::X);

  auto readKeys = [&](const char* f, std::vector<KeyCode>& out) {
    if (!j.contains(f)) return true;
    const Json& v = j[f];
    // A lone key name is wrapped into a list of one so both forms share the loop. An empty list
    // adds nothing and is caught by the check on keys entries below.
    std::vector<Json> list = v.is_array() ? std::vector<Json>(v.begin(), v.end()) : std::vector<Json>{v};
    for (const Json& e : list) {
      if (!e.is_string()) return fail(f, "must be a key name or a list of key names");
      auto key = keyFromName(e.get<std::string>());
      if (!key) return fail(f, "'" + e.get<std::string>() + "' is not a key name");
      out.push_back(*key);
    }
    return true;
  };
  if (!readKeys("positive", a.positive) || !readKeys("negative", a.negative)) return false;

  if (j.contains("gamepadAxis")) {
    const Json& v = j["gamepadAxis"];
    // The range is tested on the wide integer before narrowing to int. entryRaw indexes the axis
    // array with this number without a check of its own.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= kGamepadAxisCount)
      return fail("gamepadAxis", "must be a whole number from 0 to " + std::to_string(kGamepadAxisCount - 1));
    a.gamepadAxis = v.get<int>();
  }
  if (j.contains("mouseAxis")) {
    const Json& v = j["mouseAxis"];
    std::string m = v.is_string() ? v.get<std::string>() : "";
    if (m == "x")
      a.mouseAxis = MouseAxis::X;
    else if (m == "y")
      a.mouseAxis = MouseAxis::Y;
    else if (m == "wheel")
      a.mouseAxis = MouseAxis::Wheel;
    else
      return fail("mouseAxis", "must be \"x\", \"y\" or \"wheel\"");
  }
  // Absent fields keep the value the entry's kind gave them. The limits are compared in double
  // precision, before the value is narrowed to float.
  auto readNumber = [&](const char* f, float& out, float lo, float hi, const char* range) {
    if (!j.contains(f)) return true;
    const Json& v = j[f];
    if (!v.is_number()) return fail(f, "must be a number");
    double d = v.get<double>();
    if (!std::isfinite(d) || d < lo || d > hi) return fail(f, range);
    out = static_cast<float>(d);
    return true;
  };
  // The dead zone stops short of 1 because applyDeadZone divides by 1 - dead.
  if (!readNumber("sensitivity", a.sensitivity, 0, 1e6f, "must be 0 or more (at most 1000000)") ||
      !readNumber("gravity", a.gravity, 0, 1e6f, "must be 0 or more (at most 1000000)") ||
      !readNumber("dead", a.dead, 0, 0.99f, "must lie from 0 to 0.99"))
    return false;
  auto readBool = [&](const char* f, bool& out) {
    if (!j.contains(f)) return true;
    if (!j[f].is_boolean()) return fail(f, "must be true or false");
    out = j[f].get<bool>();
    return true;
  };
  if (!readBool("snap", a.snap) || !readBool("invert", a.invert)) return false;

  // These checks combine several fields, so they wait until all of them have been read.
  if (a.kind == AxisKind::Keys && a.positive.empty() && a.negative.empty())
    return fail("positive", "a keys entry needs at least one positive or negative key");
  if (a.kind != AxisKind::Keys && (j.contains("positive") || j.contains("negative")))
    return fail(j.contains("positive") ? "positive" : "negative",
                std::string("keys belong to kind \"keys\", not \"") + kindName(a.kind) + "\"");
  if (a.kind == AxisKind::Gamepad && !j.contains("gamepadAxis")) return fail("gamepadAxis", "is required for kind \"gamepad\"");
  if (a.kind == AxisKind::Mouse && !j.contains("mouseAxis")) return fail("mouseAxis", "is required for kind \"mouse\"");
  return true;
}

}  // namespace

InputSettings InputSettings::defaults() {
  using K = KeyCode;
  InputSettings s;
  // Entries sharing a name compete by magnitude. For "Vertical", a right trigger at 0.6 reads
  // about 0.58 and a left one at 0.3 about -0.26, so the axis gives 0.58. "Horizontal" keys need
  // about 0.56 seconds to reach 1 at 1.8 per second, but fall back within 0.05 seconds at 20.
  s.axes = {
      keys("Horizontal", {K::RightArrow, K::D}, {K::LeftArrow, K::A}, 1.8f, 20, true),
      gamepad("Horizontal", 0),
      keys("Vertical", {K::UpArrow, K::W}, {K::DownArrow, K::S}, 3, 3, true),
      gamepad("Vertical", 1),
      trigger("Vertical", 5, false),
      trigger("Vertical", 4, true),
      keys("Fire1", {K::LeftControl, K::Mouse0}),
      keys("Fire2", {K::LeftAlt, K::Mouse1}),
      keys("Fire3", {K::LeftShift, K::Mouse2}),
      keys("Jump", {K::Space, K::JoystickButton3}),
      keys("Submit", {K::Return, K::Space, K::JoystickButton0}),
      keys("Cancel", {K::Escape}),
      keys("reset", {K::G, K::JoystickButton6}),
      mouse("Mouse X", MouseAxis::X),
      mouse("Mouse Y", MouseAxis::Y),
      mouse("Mouse ScrollWheel", MouseAxis::Wheel),
  };
  return s;
}

bool InputSettings::parse(const std::string& text, const std::string& fileName, InputSettings& out, std::string& error) {
  Json root;
  std::string problem;
  if (!parseJson(text, root, problem)) {
    // The parser's detail is left out: the player's settings file only needs the plain reason.
    error = fileName + ": " + (problem.rfind("not valid JSON", 0) == 0 ? "not valid JSON" : problem);
    return false;
  }
  if (!root.is_object() || !root.contains("axes") || !root["axes"].is_array()) {
    error = fileName + ": field 'axes' must be a list of axis entries";
    return false;
  }
  // Entries collect in a local object, so a failure halfway leaves out untouched.
  InputSettings parsed;
  const Json& list = root["axes"];
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& e = list[i];
    std::string where = fileName + ": axes[" + std::to_string(i) + "]";
    // contains answers false for anything but an object, so this is fine ahead of the object
    // check. A message then reads like "input.json: axes[2] 'Jump', field 'dead': must be a
    // number".
    if (e.contains("name") && e["name"].is_string()) where += " '" + e["name"].get<std::string>() + "'";
    if (!e.is_object()) {
      error = where + ": an entry must be an object";
      return false;
    }
    AxisSetting a;
    std::string field, problem;
    if (!readEntry(e, a, field, problem)) {
      error = where + ", field '" + field + "': " + problem;
      return false;
    }
    parsed.axes.push_back(std::move(a));
  }
  out = std::move(parsed);
  return true;
}

}  // namespace platform
