#pragma once
// Checks of a component that the scene loader runs once every object of the file has its parent
// and its references, for what a check of the fields alone cannot see (a wheel needs a body above
// it). A check that fails, fails the load with its message, which names the field.
#include <functional>
#include <string>
#include <typeindex>

namespace platform {

class Component;

using LinkedCheck = std::function<bool(const Component&, std::string& error)>;

// Registers the check for a component class (from a static initialiser, next to its registration).
bool addLinkedCheck(std::type_index type, LinkedCheck check);
// Null when the class has none.
const LinkedCheck* linkedCheck(std::type_index type);

}  // namespace platform
