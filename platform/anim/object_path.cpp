/*
 * Builds an object's path by collecting names from the object up to its root and joining them in
 * reverse, as in "Canvas/Menu/Play".
 */
#include "platform/anim/object_path.h"

#include "platform/core/component.h"

#include <vector>

namespace platform {

std::string objectPath(const Object& object) {
  std::vector<const std::string*> names;
  for (const Transform* t = &object.transform(); t; t = t->parent()) names.push_back(&t->gameObject().name());
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

}  // namespace platform
