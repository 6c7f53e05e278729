#pragma once
// Copies of live hierarchies and of prefab files at run time. A copy is built aside with every
// component and field in place, then joins the active scene and is created (onCreate, onEnable)
// in one go, like a loaded scene.
#include <string>

#include "platform/core/object.h"
#include "platform/math/quaternion.h"

namespace platform {

// Copies `original` and its descendants: names, tags, layers, active flags, local poses and every
// registered component with its registered fields. References inside the copied hierarchy point
// at the copy; references outside it stay. The copy's root has no parent and is placed at
// `position`/`rotation`. Components whose class is not registered cannot be copied and are left
// out with a warning in the log.
Object& instantiate(Object& original, Vec3 position, Quat rotation);
Object& instantiate(Object& original);  // at the original's world pose

// Builds the prefab file `path` (relative to the assets folder) at `position`/`rotation`; null,
// with the load error in the log, when the file does not load.
Object* instantiatePrefab(const std::string& path, Vec3 position, Quat rotation);

}  // namespace platform
