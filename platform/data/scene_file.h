#pragma once
// Scene files: the JSON scenes and prefabs of an assets folder, read into plans the engine builds.
//
//   { "objects": [ { "id": "car", "name": "Car", "tag": "Player", "layer": 0, "active": true,
//                    "parent": "ID", "position": [x, y, z], "rotation": [x, y, z] (Euler degrees),
//                    "scale": [x, y, z], "components": [ { "type": "RigidBody", "mass": 1200 } ] },
//                  { "prefab": "prefabs/pickup.json", "id": "p1", "position": [0, 0.5, 20],
//                    "overrides": { "INNER ID": { "tag": "Pick Up", "Light": { "intensity": 2 } } } } ] }
//
// A prefab file has the same form. Its first object is the template's root; its other objects
// without a parent hang under the root. An instance's root takes the instance's id and any object
// properties the instance gives (name, tag, layer, active, parent, position, rotation, scale);
// `components` on the instance are added to the root. Objects inside an instance are known as
// "INSTANCE/INNER" (the scene may refer to them that way), and references inside the template
// resolve within the instance first. `overrides` maps inner ids (the root's too) to object
// properties and, under a component type name, fields of that object's first component of the type.
//
// Any fault (unknown type, field or reference, a value of the wrong kind, a duplicate id, an unknown
// parent, a prefab cycle, a missing or malformed file) fails the whole load with one message naming
// the file, the object id and the field; nothing of the scene is left behind.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/math/quaternion.h"

namespace platform {

// Scenes by build-list name ("DIR/scenes/NAME.json"), by path (a name ending in ".json", relative
// to the working directory), or from text added in code (tests).
class FileSceneSource : public SceneSource {
 public:
  explicit FileSceneSource(std::string assetsDir);
  std::unique_ptr<ScenePlan> prepare(const std::string& name, std::string& error) override;
  const std::string& assetsDir() const { return assetsDir_; }
  // Makes `name` a scene whose file content is `text` (it still has to be in the build list to load).
  void addText(const std::string& name, std::string text);

 private:
  std::string assetsDir_;
  std::map<std::string, std::string> texts_;
};

// Reads and checks scene text; `file` names it in errors, prefabs are read from `assetsDir`.
std::unique_ptr<ScenePlan> prepareSceneText(const std::string& text, const std::string& file, const std::string& assetsDir,
                                            std::string& error);

// The scene names of DIR/build.json: a list of names, or {"scenes": [names]}.
bool readBuildList(const std::string& assetsDir, std::vector<std::string>& names, std::string& error);

// Points the engine at an assets folder: its scene files and its build list.
bool useAssetsFolder(Engine& engine, const std::string& assetsDir, std::string& error);

// For tests: loads scene text at once as the scene `name` (added to the build list); the engine
// gets a scene source for the assets folder in $SKIDLINE_ASSETS (or "assets") when it has none.
// False, with the load's error in `error` and in the log, when the scene does not load.
bool loadSceneText(Engine& engine, const std::string& text, std::string& error, const std::string& name = "test");

}  // namespace platform
