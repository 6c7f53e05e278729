#pragma once
// Object paths: object names joined by "/" from the scene root ("Canvas/Menu/Play"); the second and
// later of several siblings (or roots) sharing a name read "Name[1]", "Name[2]"... The headless
// runner's dump and input scripts address objects this way.
#include <string>

namespace platform {

class Engine;
class Object;

std::string objectPath(const Object& object);
// The first live object (active or not) whose path equals `path`, in creation order; null when absent.
Object* findByPath(const Engine& engine, const std::string& path);

}  // namespace platform
