/*
 * Turns field values into JSON and keeps the table of writers the dump uses. Each writer is stored
 * under its class and field name; record() goes through the registered fields of a type, looks
 * each one up and calls its writer on the value, so a field without a writer is simply absent from
 * the result.
 */
#include "platform/data/field_writing.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

#include "platform/core/component.h"
#include "platform/core/object_path.h"
#include "platform/data/registry.h"

namespace platform::fieldwriting {

using Json = nlohmann::json;

Json number(float v) {
  if (!std::isfinite(v)) return nullptr;
  // Whole numbers are written as integers, 3.0f as 3; the bound keeps the cast within the range of
  // long long.
  if (v == std::floor(v) && std::fabs(v) < 9e15f) return static_cast<long long>(v);
  char text[32];
  // Going through text matters: widening 0.275f straight to double would give about 0.275000006.
  // One byte is held back for the terminator.
  auto r = std::to_chars(text, text + sizeof text - 1, v);
  *r.ptr = '\0';
  return std::strtod(text, nullptr);
}

Json number(double v) {
  if (!std::isfinite(v)) return nullptr;
  if (v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
  return v;
}

// The first name with a matching value wins; a value without a name, or an enum that is not
// registered, is written as its number.
Json enumName(std::type_index type, long long value) {
  if (auto* values = Registry::instance().enumValues(type))
    for (auto& [name, v] : *values)
      if (v == value) return name;
  return value;
}

Json path(const Object* o) { return o ? Json(objectPath(*o)) : Json(nullptr); }
Json path(const Component* c) { return c && !c->destroyed() ? path(&c->gameObject()) : Json(nullptr); }
Json path(const Transform* t) { return t ? path(&t->gameObject()) : Json(nullptr); }

Json bindings(const EventBindings& b) {
  Json out = Json::array();
  for (auto& binding : b.bindings)
    out.push_back({{"target", path(binding.target.get())}, {"component", binding.component}, {"method", binding.method}});
  return out;
}

// `value` must point at an object of exactly this type, since the writers cast it unchecked.
Json record(std::type_index type, const void* value) {
  const TypeInfo* rec = Registry::instance().record(type);
  if (!rec) return nullptr;
  Json out = Json::object();
  for (auto& f : rec->fields)
    if (const FieldWriters::Writer* write = FieldWriters::find(type, f.name)) out[f.name] = (*write)(value);
  return out;
}

}  // namespace platform::fieldwriting

namespace platform {

namespace {

// Built on first use, so writers can be added during static initialisation in whatever order files
// are initialised.
std::map<std::pair<std::type_index, std::string>, FieldWriters::Writer>& writers() {
  static std::map<std::pair<std::type_index, std::string>, FieldWriters::Writer> table;
  return table;
}

}  // namespace

// Adding the same class and field again replaces the earlier writer.
void FieldWriters::add(std::type_index type, const std::string& field, Writer writer) {
  writers()[{type, field}] = std::move(writer);
}

const FieldWriters::Writer* FieldWriters::find(std::type_index type, const std::string& field) {
  auto it = writers().find({type, field});
  return it == writers().end() ? nullptr : &it->second;
}

}  // namespace platform
