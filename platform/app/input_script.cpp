/*
 * Reads input scripts and carries out their events. parseInputScript() checks the JSON and gives a
 * list sorted by frame, in which each event has exactly one kind. applyScriptEvent() then takes
 * one event at a time: a "call" goes to runCallEvent(), which finds an object by path and calls a
 * method of its component, and other kinds go to the handler registered for them. Failures come
 * back as false with an error text.
 */
#include "platform/app/input_script.h"

#include <algorithm>
#include <array>

#include "platform/app/engine_setup.h"
#include "platform/core/object_path.h"
#include "platform/data/json_text.h"

namespace platform {

using Json = nlohmann::json;

namespace {
// An event's kind is whichever of these keys it holds, so a new kind must be added here before a
// script can use it.
constexpr std::array<const char*, 10> kKinds = {"key",  "axis",  "button",      "click", "select",
                                                "call", "mouse", "mouseButton", "touch", "dump"};
}

bool parseInputScript(const std::string& text, const std::string& file, std::vector<ScriptEvent>& out, std::string& error) {
  Json j;
  std::string problem;
  if (!parseJson(text, j, problem)) {
    error = "Input script '" + file + "' is " + problem;
    return false;
  }
  // Copies the list out as a value of its own before it replaces the object that holds it.
  if (j.is_object() && j.contains("events")) j = Json(j["events"]);
  if (!j.is_array()) {
    error = "Input script '" + file + "' must be a list of events";
    return false;
  }
  // A failure before this point leaves `out` as it was; a later one leaves the events read so far,
  // so callers must go by the return value.
  out.clear();
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& e = j[i];
    std::string where = "Input script '" + file + "', event " + std::to_string(i) + ": ";
    if (!e.is_object()) {
      error = where + "expected an object";
      return false;
    }
    // The order of the tests matters: the key must exist before it is read, since [] on a const
    // object needs a present key, and be an integer before its range is checked. 10.0 is refused
    // as it is not an integer; the upper limit fits a 32-bit long.
    if (!e.contains("frame") || !e["frame"].is_number_integer() || e["frame"].get<long long>() < 0 ||
        e["frame"].get<long long>() > 100000000) {
      error = where + "needs a \"frame\" from 0 on";
      return false;
    }
    ScriptEvent ev;
    ev.frame = static_cast<long>(e["frame"].get<long long>());
    // Goes through the whole list even after a match, so that an event with two kinds, such as
    // "key" and "axis", is refused.
    for (const char* k : kKinds)
      if (e.contains(k)) {
        if (!ev.kind.empty()) {
          error = where + "holds both \"" + ev.kind + "\" and \"" + k + "\"";
          return false;
        }
        ev.kind = k;
      }
    if (ev.kind.empty()) {
      error = where + "is none of key, axis, button, click, select, call, mouse, mouseButton, touch, dump";
      return false;
    }
    // Only the shape is checked here; the members of the call are checked when it runs.
    if (ev.kind == "call" && !e["call"].is_object()) {
      error = where + "\"call\" needs {object, component, method, arg}";
      return false;
    }
    ev.event = e;
    out.push_back(std::move(ev));
  }
  // Stable, so file order holds within a frame: events A, B, C at frames 5, 2, 5 come out as B, A,
  // C.
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return true;
}

bool runCallEvent(Engine& engine, const Json& call, std::string& error) {
  auto text = [&](const char* key, std::string& v) {
    if (!call.contains(key) || !call[key].is_string()) {
      error = std::string("call: \"") + key + "\" must be a string";
      return false;
    }
    v = call[key].get<std::string>();
    return true;
  };
  std::string path, component, method;
  // Stops at the first missing or non-string member, so the error names that one.
  if (!text("object", path) || !text("component", component) || !text("method", method)) return false;
  Object* target = findByPath(engine, path);
  if (!target) {
    error = "call: no object '" + path + "'";
    return false;
  }
  // Without "arg" the default-constructed argument is passed on. Any JSON number becomes a double,
  // so 1 arrives as 1.0 while "1" arrives as a string.
  BindingArg arg;
  if (call.contains("arg")) {
    const Json& a = call["arg"];
    if (a.is_string())
      arg = a.get<std::string>();
    else if (a.is_boolean())
      arg = a.get<bool>();
    else if (a.is_number())
      arg = a.get<double>();
    else if (a.is_object() && a.contains("ref") && a["ref"].is_string()) {
      Object* o = findByPath(engine, a["ref"].get<std::string>());
      if (!o) {
        error = "call: no object '" + a["ref"].get<std::string>() + "' for the argument";
        return false;
      }
      arg = Ref<Object>(o);
    } else {
      error = "call: the argument must be a string, number, bool or {\"ref\": PATH}";
      return false;
    }
  }
  if (!callMethod(*target, component, method, arg, error)) {
    error = "call on '" + path + "': " + error;
    return false;
  }
  return true;
}

bool applyScriptEvent(Engine& engine, const ScriptEvent& e, std::string& error) {
  // Reading "call" relies on parseInputScript() having set this kind only for an event that has
  // the key.
  if (e.kind == "call") return runCallEvent(engine, e.event["call"], error);
  const ScriptEventHandler* handler = findScriptEvent(e.kind);
  if (!handler) {
    error = "nothing in this run handles \"" + e.kind + "\" events";
    return false;
  }
  return (*handler)(engine, e.event, error);
}

}  // namespace platform
