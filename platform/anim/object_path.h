#pragma once
// An object's path as the dumps and scripts write it: names joined by "/" from the scene root.
#include <string>

#include "platform/core/object.h"

namespace platform {

std::string objectPath(const Object& object);

}  // namespace platform
