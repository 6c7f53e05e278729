#pragma once
// Writing component fields back out as JSON, the inverse of reading them from scene files: numbers,
// booleans, strings, enums by name, vectors and colours as arrays, references as object paths (or
// null), lists, maps and records. The headless runner's field dump (--dump-fields) shows every
// field registered with `dumpedField`, which registers it for scene files as `field` does:
//
//   SKIDLINE_REGISTER(Wheel, "Wheel") {
//     platform::dumpedField(r, "radius", &Wheel::radius);
//     platform::dumpedField(r, "angularVelocity", &Wheel::angularVelocity);  // state, readable and settable
//   }
#include <concepts>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/lifetime.h"
#include "platform/data/registry.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

namespace fieldwriting {

// A float as its shortest decimal form, so 0.275f reads 0.275; non-finite values are null.
nlohmann::json number(float v);
nlohmann::json number(double v);
nlohmann::json enumName(std::type_index type, long long value);
nlohmann::json path(const Object* o);
nlohmann::json path(const Component* c);
nlohmann::json path(const Transform* t);
nlohmann::json bindings(const EventBindings& b);
// The registered fields of a record (null when the type is not registered).
nlohmann::json record(std::type_index type, const void* value);

template <class T>
struct IsRefType : std::false_type {};
template <class T>
struct IsRefType<Ref<T>> : std::true_type {};
template <class T>
struct IsSequence : std::false_type {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, size_t N>
struct IsSequence<std::array<T, N>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class T>
struct IsMap<std::map<std::string, T>> : std::true_type {};

}  // namespace fieldwriting

template <class V>
nlohmann::json writeValue(const V& v) {
  namespace fw = fieldwriting;
  using Json = nlohmann::json;
  if constexpr (std::is_same_v<V, bool>) {
    return v;
  } else if constexpr (std::is_enum_v<V>) {
    return fw::enumName(std::type_index(typeid(V)), static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<V>) {
    return v;
  } else if constexpr (std::is_floating_point_v<V>) {
    return fw::number(v);
  } else if constexpr (std::is_same_v<V, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<V, Vec2>) {
    return Json::array({fw::number(v.x), fw::number(v.y)});
  } else if constexpr (std::is_same_v<V, Vec3>) {
    return Json::array({fw::number(v.x), fw::number(v.y), fw::number(v.z)});
  } else if constexpr (std::is_same_v<V, Vec4>) {
    return Json::array({fw::number(v.x), fw::number(v.y), fw::number(v.z), fw::number(v.w)});
  } else if constexpr (std::is_same_v<V, Color>) {
    return Json::array({fw::number(v.r), fw::number(v.g), fw::number(v.b), fw::number(v.a)});
  } else if constexpr (std::is_same_v<V, Rect>) {
    return Json::array({fw::number(v.x), fw::number(v.y), fw::number(v.width), fw::number(v.height)});
  } else if constexpr (std::is_same_v<V, Quat>) {
    Vec3 e = v.eulerAngles();  // written as scene files write rotations
    return Json::array({fw::number(e.x), fw::number(e.y), fw::number(e.z)});
  } else if constexpr (fw::IsRefType<V>::value) {
    return fw::path(v.get());
  } else if constexpr (fw::IsSequence<V>::value) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(writeValue(static_cast<const typename V::value_type&>(e)));
    return out;
  } else if constexpr (fw::IsMap<V>::value) {
    Json out = Json::object();
    for (const auto& [k, e] : v) out[k] = writeValue(e);
    return out;
  } else if constexpr (std::is_same_v<V, EventBindings>) {
    return fw::bindings(v);
  } else if constexpr (requires {
                         { v.name() } -> std::convertible_to<std::string>;
                       }) {
    return std::string(v.name());  // clips and the like: their recipe name
  } else if constexpr (requires {
                         { v.get()->name() } -> std::convertible_to<std::string>;
                       }) {
    return v.get() ? Json(v.get()->name()) : Json(nullptr);  // shared meshes by name
  } else if constexpr (std::is_class_v<V>) {
    return fw::record(std::type_index(typeid(V)), &v);
  } else {
    return nullptr;
  }
}

// How the field dump reads each field back, by the registered class and the field's name.
class FieldWriters {
 public:
  using Writer = std::function<nlohmann::json(const void* owner)>;
  static void add(std::type_index type, const std::string& field, Writer writer);
  // Null when the field was registered without a writer.
  static const Writer* find(std::type_index type, const std::string& field);
};

// Registers a field for scene files and for the field dump.
template <class T, class M, class B>
TypeBuilder<T>& dumpedField(TypeBuilder<T>& r, const char* name, M B::*member) {
  r.field(name, member);
  FieldWriters::add(std::type_index(typeid(T)), name,
                    [member](const void* owner) { return writeValue(static_cast<const T*>(owner)->*member); });
  return r;
}

}  // namespace platform
