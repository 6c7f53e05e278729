/*
 * Turns the state of a running engine into one JSON object and writes JSON to disk. dumpState()
 * collects the sections other subsystems registered, then adds its own, walking the scenes for
 * objects and the store for prefs. Floating-point values written here pass through dumpNumber(),
 * which keeps float noise out of the text. writeJsonFile() is separate and takes any JSON value.
 */
#include "platform/app/dump.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/data/registry.h"
#include "platform/data/store.h"

namespace platform {

using Json = nlohmann::json;

// Scales, rounds and scales back: 1.23456 at 4 decimals becomes 12345.6, then 12346, then 1.2346.
// A result such as 2.0 is returned as the integer 2. The 9e15 limit lies below 2^53, so the cast
// to long long is exact.
Json dumpNumber(double v, int decimals) {
  if (!std::isfinite(v)) return nullptr;
  double scale = std::pow(10.0, decimals);
  double r = std::round(v * scale) / scale;
  if (r == 0) r = 0;  // no "-0"
  // Whole numbers print without a fraction.
  if (std::abs(r) < 9e15 && r == std::floor(r)) return static_cast<long long>(r);
  return r;
}

namespace {

Json vec(Vec3 v) { return Json::array({dumpNumber(v.x), dumpNumber(v.y), dumpNumber(v.z)}); }

// Euler angles in 0..360 as dumped: a hair below 360 rounds to 360, which reads as 0.
Json angles(Vec3 e) {
  // Uses the same 4 decimals as dumpNumber(): 359.99997 scales to 3599999.7, rounds to 3600000 and
  // so reads 0, while 359.9998 stays as it is.
  auto a = [](float d) { return std::round(static_cast<double>(d) * 1e4) >= 360.0 * 1e4 ? 0.0f : d; };
  return vec({a(e.x), a(e.y), a(e.z)});
}

// Appends the object before its children, which gives the depth-first order. Inactive objects are
// listed too, with their flags; components already marked destroyed are left out.
void addObject(Object& o, Json& out) {
  Json types = Json::array();
  const Registry& reg = Registry::instance();
  for (auto& c : o.components())
    if (!c->destroyed()) types.push_back(reg.typeName(*c));
  const Transform& t = o.transform();
  out.push_back({{"path", objectPath(o)},
                 {"active", o.activeSelf()},
                 {"activeInHierarchy", o.activeInHierarchy()},
                 {"tag", o.tag()},
                 {"position", vec(t.position())},
                 {"rotation", angles(t.eulerAngles())},
                 {"components", std::move(types)}});
  for (size_t i = 0; i < t.childCount(); ++i) addObject(t.child(i).gameObject(), out);
}

Json objectsSection(Engine& engine) {
  Json out = Json::array();
  std::vector<SceneId> scenes{kPersistentScene};
  for (auto& s : engine.scenes().openScenes()) scenes.push_back(s.id);
  for (SceneId s : scenes)
    for (Object* root : engine.rootObjects(s)) addObject(*root, out);
  return out;
}

Json prefsSection(Engine& engine) {
  Json out = Json::object();
  // An engine without a store of its own is dumped from the shared one.
  Store* store = engine.store() ? engine.store() : &Store::instance();
  for (auto& [key, value] : store->values()) {
    if (auto* i = std::get_if<int>(&value))
      out[key] = *i;
    else if (auto* f = std::get_if<float>(&value))
      out[key] = dumpNumber(*f, 6);
    else
      out[key] = std::get<std::string>(value);
  }
  return out;
}

}  // namespace

Json dumpState(Engine& engine) {
  Json d = Json::object();
  // Registered sections go in first, so that the assignments below overwrite one of the same name.
  forEachDumpSection([&](const std::string& key, const std::function<Json(Engine&)>& section) { d[key] = section(engine); });
  const SceneManager& scenes = engine.scenes();
  d["frame"] = engine.frameCount();
  d["time"] = dumpNumber(engine.time().time, 6);
  d["timeScale"] = dumpNumber(engine.timeSettings().timeScale, 6);
  d["scene"] = scenes.activeScene().name;
  Json open = Json::array();
  for (auto& s : scenes.openScenes()) open.push_back(s.name);
  d["openScenes"] = std::move(open);
  Json requests = Json::array();
  for (auto& r : scenes.requests()) {
    // A request holds either a scene name or an index; an empty name means it was made by index,
    // and just the one that applies is written.
    Json j = {{"frame", r.frame}, {"way", r.way}, {"refused", r.refused}};
    if (r.scene.empty())
      j["index"] = r.index;
    else
      j["scene"] = r.scene;
    requests.push_back(std::move(j));
  }
  d["loadRequests"] = std::move(requests);
  Json history = Json::array();
  for (auto& h : scenes.history()) history.push_back({{"frame", h.frame}, {"scene", h.scene}});
  d["sceneHistory"] = std::move(history);
  Json log = Json::array();
  for (auto& e : Log::entries()) log.push_back({{"frame", e.frame}, {"channel", logChannelName(e.channel)}, {"text", e.text}});
  d["log"] = std::move(log);
  d["objects"] = objectsSection(engine);
  d["prefs"] = prefsSection(engine);
  d["opened"] = App::openedUrls();
  d["quit"] = engine.quitRequested() || App::quitRequested();
  d["screenshots"] = App::screenshots();
  return d;
}

bool writeJsonFile(const std::string& path, const Json& j, std::string& error) {
  // The text goes to a temporary file beside the target, so a failed write leaves an earlier dump
  // at `path` untouched.
  std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // handler would throw; log texts and names can hold any bytes.
    out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    // Pushes buffered text out now, so that a write error shows in the stream's state before the
    // check.
    out.flush();
    if (!out) {
      error = "Cannot write '" + path + "'";
      std::remove(tmp.c_str());
      return false;
    }
  }
  // The stream was closed at the end of the block above, so the file is complete before it takes
  // its final name.
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    error = "Cannot write '" + path + "'";
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace platform
