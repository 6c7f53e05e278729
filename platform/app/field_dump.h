#pragma once
// The dump's `fields` section: for the objects named by path ("*" for every object), each
// component's fields registered for the dump (platform/data/field_writing.h) with their values:
//   {"OBJECT/PATH": {"ComponentType": {"field": value, ...}, "ComponentType[1]": {...}}, ...}
// A second component of one type on an object reads "Type[1]"; a path that names no object reads null.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

class Engine;
class Object;

nlohmann::json fieldsSection(Engine& engine, const std::vector<std::string>& paths);
// One object's components and fields, as in the section.
nlohmann::json objectFields(Object& object);

}  // namespace platform
