// What the UI adds to the headless runner: dump sections for the widgets and the GUI, and the
// input-script events "click" and "select".
#include <nlohmann/json.hpp>

#include "platform/app/engine_setup.h"
#include "platform/core/object_path.h"
#include "platform/ui/event_system.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/ui_system.h"

namespace platform {

namespace {
using Json = nlohmann::json;

// path -> value for every widget of type W, inactive ones included; the first of a path wins.
template <class W, class F>
Json widgetSection(Engine& engine, F value) {
  // Starts as an object, so a scene without such widgets dumps {} and not null.
  Json out = Json::object();
  for (W* w : engine.findObjectsOfType<W>(true)) {
    std::string path = objectPath(w->gameObject());
    // Objects that share a path would otherwise overwrite each other; the first one found keeps
    // the entry.
    if (!out.contains(path)) out[path] = value(*w);
  }
  return out;
}

// An array, not an object by path: GUI entries have no object behind them, and their order in the
// record is kept. Without a UI system it is empty.
Json guiSection(Engine& engine) {
  Json out = Json::array();
  UiSystem* ui = engine.system<UiSystem>();
  if (!ui) return out;
  for (const GuiRecordEntry& e : ui->guiRecord()) {
    Json item = {
        {"kind", e.kind}, {"rect", {e.rect.x, e.rect.y, e.rect.width, e.rect.height}}, {"text", e.text}, {"value", nullptr}};
    // The value stays null for entries that carry none, which keeps a toggle that is off (false)
    // distinct from a label.
    if (e.value) item["value"] = *e.value;
    out.push_back(std::move(item));
  }
  return out;
}

// The path of the widget keyboard and gamepad act on, or null.
Json selectedSection(Engine&) {
  EventSystem* es = EventSystem::current();
  Widget* w = es ? es->selectedWidget() : nullptr;
  return w ? Json(objectPath(w->gameObject())) : Json();
}

// Resolves the object path stored under the event's own name. On failure it returns null with
// error already filled in, so callers just return false.
Object* eventTarget(Engine& engine, const Json& event, const char* key, std::string& error) {
  const Json& path = event[key];
  if (!path.is_string()) {
    error = std::string("field '") + key + "' must be an object path";
    return nullptr;
  }
  Object* o = findByPath(engine, path.get<std::string>());
  if (!o) error = "no object at path '" + path.get<std::string>() + "'";
  return o;
}

bool clickEvent(Engine& engine, const Json& event, std::string& error) {
  Object* o = eventTarget(engine, event, "click", error);
  // The short circuit keeps the error of a failed lookup; otherwise clickObject sets its own.
  return o && UiSystem::clickObject(*o, error);
}

// Picks a dropdown entry by index, without opening the list. All checks come before the change, so
// a refused event leaves the dropdown as it was.
bool selectEvent(Engine& engine, const Json& event, std::string& error) {
  Object* o = eventTarget(engine, event, "select", error);
  if (!o) return false;
  Dropdown* d = o->getComponent<Dropdown>();
  if (!d) {
    error = "object '" + objectPath(*o) + "' has no dropdown";
    return false;
  }
  const Json& v = event.contains("value") ? event["value"] : Json();
  // A missing value reads as null and is refused here, as is 2.0, which JSON parses as a float.
  if (!v.is_number_integer()) {
    error = "field 'value' must be a whole number";
    return false;
  }
  // Read as long long so that a large index is compared before it is narrowed to int. With 3
  // options, 0 to 2 pass, while -1 and 3 are errors.
  long long index = v.get<long long>();
  if (index < 0 || index >= static_cast<long long>(d->options.size())) {
    error = "field 'value': " + std::to_string(index) + " is not an entry of '" + objectPath(*o) + "' (" +
            std::to_string(d->options.size()) + " options)";
    return false;
  }
  if (!o->activeInHierarchy()) {
    error = "object '" + objectPath(*o) + "' is not active";
    return false;
  }
  // A dropdown that is not interactable keeps its value, yet the event still counts as handled.
  if (d->interactable) d->setValue(static_cast<int>(index));
  return true;
}

// Initialising this constant runs the lambda, so the sections and events register themselves at
// static initialisation and nothing has to call in here.
const bool kRegistered = [] {
  registerDumpSection("texts", [](Engine& e) { return widgetSection<Text>(e, [](Text& t) { return Json(t.text); }); });
  registerDumpSection("sliders", [](Engine& e) { return widgetSection<Slider>(e, [](Slider& s) { return Json(s.value()); }); });
  registerDumpSection("buttons",
                      [](Engine& e) { return widgetSection<Button>(e, [](Button& b) { return Json(b.interactable); }); });
  registerDumpSection("dropdowns",
                      [](Engine& e) { return widgetSection<Dropdown>(e, [](Dropdown& d) { return Json(d.value()); }); });
  registerDumpSection("toggles", [](Engine& e) { return widgetSection<Toggle>(e, [](Toggle& t) { return Json(t.isOn()); }); });
  registerDumpSection("images", [](Engine& e) { return widgetSection<Image>(e, [](Image& i) { return Json(i.enabled()); }); });
  registerDumpSection("gui", guiSection);
  registerDumpSection("selected", selectedSection);
  registerScriptEvent("click", clickEvent);
  registerScriptEvent("select", selectEvent);
  return true;
}();
}  // namespace

}  // namespace platform
