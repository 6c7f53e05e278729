#pragma once
// The component registry: every component class registers its scene-file type name, the fields
// authored data may set, and the operations bindings may call. Registration sits next to the class:
//
//   SKIDLINE_REGISTER(ChangeScene, "ChangeScene") {
//     r.field("delay", &ChangeScene::delay);
//     r.method("ChangeToScene", &ChangeScene::ChangeToScene);
//   }
//
// Records (plain structs used as field values) and enums register the same way:
//   SKIDLINE_RECORD(FrictionCurve) { r.field("extremumSlip", &FrictionCurve::extremumSlip); }
//   SKIDLINE_ENUM(DriveType, {{"FrontWheelDrive", DriveType::FrontWheelDrive}, ...});
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/core/object.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector.h"

namespace platform {

using Json = nlohmann::json;

// What field readers need from the loader: deferred references and the current place for errors.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Resolves `{"ref": "ID"}` once every object exists; `assign` gets the object (never null) and
  // returns false with an error when the object does not fit (e.g. lacks the component).
  virtual bool deferRef(const Json& ref, std::function<bool(Object&, std::string&)> assign, std::string& error) = 0;
};

// An argument of a bound call: nothing, a string, a number, a bool or an object.
using BindingArg = std::variant<std::monostate, std::string, double, bool, Ref<Object>>;

struct Binding {
  Ref<Object> target;
  std::string component;  // registered type name
  std::string method;
  BindingArg arg;
};

// A list of authored bindings plus listeners added in code, e.g. a button's onClick.
class EventBindings {
 public:
  std::vector<Binding> bindings;
  void addListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void removeAllListeners() { listeners_.clear(); }
  // Calls every binding (errors go to the log) and then every listener.
  void invoke() const;
  // Same, for value-changed events: bindings without an authored argument receive `value`.
  void invoke(const BindingArg& value) const;
  bool empty() const { return bindings.empty() && listeners_.empty(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

// Calls one registered operation on a component of the given object; false with an error message.
bool callMethod(Object& target, const std::string& component, const std::string& method, const BindingArg& arg,
                std::string& error);

// One registered field. Reading and copying a value depend only on the field's type, so each type's
// reader and copier is made once and shared by every field of that type; only finding the field in
// its owner depends on the class (the member pointer is kept here as bytes, read back by `locate`).
struct FieldInfo {
  using Remap = std::function<Object*(Object*)>;
  std::string name;
  bool (*readAt)(void* field, const Json&, LoadContext&, std::string&) = nullptr;
  void (*copyAt)(void* dst, const void* src, const Remap& remap) = nullptr;
  void* (*locate)(void* owner, const FieldInfo& self) = nullptr;
  alignas(std::max_align_t) unsigned char member[2 * sizeof(void*)] = {};

  // `owner` is the object as the registered class (TypeInfo::self).
  bool read(void* owner, const Json& j, LoadContext& ctx, std::string& error) const {
    return readAt(locate(owner, *this), j, ctx, error);
  }
  // Copies the field from one instance to another (used when copying live objects); `remap` maps
  // objects of the original hierarchy to their copies.
  void copy(void* dst, const void* src, const Remap& remap) const {
    copyAt(locate(dst, *this), locate(const_cast<void*>(src), *this), remap);
  }
};

struct MethodInfo {
  std::string name;
  int argKind = 0;  // 0 none, 1 string, 2 int, 3 float, 4 bool, 5 object, 6 transform
  std::function<bool(Component&, const BindingArg&, std::string&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  // The class the fields and operations were registered on: `type`, or a family member's family.
  std::type_index described = typeid(void);
  std::unique_ptr<Component> (*factory)() = nullptr;  // null for records
  bool (*isInstance)(const Component&) = nullptr;
  // The address field readers and copiers expect: the component as the class its fields were
  // registered on (the family's class for members of a family).
  void* (*self)(Component&) = nullptr;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Optional check the loader runs on a component once its fields are read; false with an error
  // fails the load.
  std::function<bool(const Component&, std::string&)> validate;
  const FieldInfo* field(const std::string& n) const;
  const MethodInfo* method(const std::string& n) const;
};

template <class T>
class TypeBuilder;

class Registry {
 public:
  static Registry& instance();

  const TypeInfo* find(const std::string& name) const;
  const TypeInfo* find(std::type_index type) const;
  const TypeInfo* record(std::type_index type) const;
  // The registered name of a component's class, or its C++ name when unregistered.
  std::string typeName(const Component& c) const;
  std::vector<std::string> names() const;
  // The first component of the named type on the object.
  Component* componentOf(Object& o, const std::string& typeName) const;

  // `Described` is the class the fields and operations are registered on: T itself, or for the
  // members of a family the family's class, so the family's registration code is made only once.
  template <class T, class Described = T>
  bool addComponent(const char* name, void (*fill)(TypeBuilder<Described>&));
  template <class T>
  bool addRecord(void (*fill)(TypeBuilder<T>&));
  template <class E>
  bool addEnum(std::vector<std::pair<std::string, E>> values) {
    auto& m = enums_[std::type_index(typeid(E))];
    for (auto& [n, v] : values) m.emplace_back(n, static_cast<long long>(v));
    return true;
  }
  // Type names registered more than once (the later registrations were ignored).
  const std::vector<std::string>& duplicateNames() const { return duplicates_; }
  const std::vector<std::pair<std::string, long long>>* enumValues(std::type_index t) const {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : &it->second;
  }

 private:
  void add(TypeInfo info, bool isRecord);
  std::vector<std::string> duplicates_;
  std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  std::unordered_map<std::type_index, std::unique_ptr<TypeInfo>> records_;
  std::unordered_map<std::type_index, std::vector<std::pair<std::string, long long>>> enums_;
};

// ------------------------------------------------------------------ reading values

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsStringMap : std::false_type {};
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {
  using Element = T;
};

bool readFloats(const Json& j, float* out, int n, std::string& error);
// A JSON number as a float: false when it is out of the float range.
bool readFloat(const Json& j, float& out, std::string& error);
// A JSON number as a whole number in [lo, hi].
bool readWhole(const Json& j, long double lo, long double hi, long double& out, std::string& error);
std::string jsonKind(const Json& j);

template <class V>
bool readValue(const Json& j, V& out, LoadContext& ctx, std::string& error);
bool readBindings(const Json& j, EventBindings& out, LoadContext& ctx, std::string& error);

// Points `out` at `o` itself, its transform, or its component of type T (or the one of the
// registered type `componentType` when the reference names one).
template <class T>
bool assignRef(Object& o, Ref<T>& out, std::string& error, const std::string& componentType = {}) {
  if constexpr (std::is_same_v<T, Object>) {
    out = Ref<Object>(o);
  } else if constexpr (std::is_same_v<T, Transform>) {
    out = Ref<Transform>(o.transform());
  } else {
    T* c = nullptr;
    if (!componentType.empty()) {
      Component* picked = Registry::instance().componentOf(o, componentType);
      if (!picked) {
        error = "object '" + o.name() + "' has no component '" + componentType + "'";
        return false;
      }
      c = dynamic_cast<T*>(picked);
      if (!c) {
        error = "component '" + componentType + "' does not fit this field";
        return false;
      }
    } else {
      c = o.getComponent<T>();
      if (!c) {
        error = "object '" + o.name() + "' has no component of the referenced type";
        return false;
      }
    }
    out = Ref<T>(c);
  }
  return true;
}

template <class V>
bool readValue(const Json& j, V& out, LoadContext& ctx, std::string& error) {
  if constexpr (std::is_same_v<V, bool>) {
    if (!j.is_boolean()) {
      error = "expected true or false, found " + jsonKind(j);
      return false;
    }
    out = j.get<bool>();
  } else if constexpr (std::is_enum_v<V>) {
    auto* values = Registry::instance().enumValues(std::type_index(typeid(V)));
    if (j.is_string()) {
      if (values)
        for (auto& [n, v] : *values)
          if (n == j.get_ref<const std::string&>()) {
            out = static_cast<V>(v);
            return true;
          }
      error = "unknown value '" + j.get<std::string>() + "'";
      return false;
    }
    if (j.is_number_integer() && values) {
      // A number must be one of the named values.
      long long n = j.is_number_unsigned() ? -1 : j.get<long long>();
      for (auto& [name, v] : *values)
        if (v == n) {
          out = static_cast<V>(v);
          return true;
        }
      error = "no value numbered " + j.dump();
      return false;
    }
    error = "expected a name, found " + jsonKind(j);
    return false;
  } else if constexpr (std::is_integral_v<V>) {
    long double w = 0;
    if (!readWhole(j, static_cast<long double>(std::numeric_limits<V>::min()),
                   static_cast<long double>(std::numeric_limits<V>::max()), w, error))
      return false;
    out = static_cast<V>(w);
  } else if constexpr (std::is_same_v<V, float>) {
    return readFloat(j, out, error);
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!j.is_number()) {
      error = "expected a number, found " + jsonKind(j);
      return false;
    }
    out = static_cast<V>(j.get<double>());
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!j.is_string()) {
      error = "expected a string, found " + jsonKind(j);
      return false;
    }
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<V, Vec2>) {
    return readFloats(j, &out.x, 2, error);
  } else if constexpr (std::is_same_v<V, Vec3>) {
    return readFloats(j, &out.x, 3, error);
  } else if constexpr (std::is_same_v<V, Vec4>) {
    return readFloats(j, &out.x, 4, error);
  } else if constexpr (std::is_same_v<V, Color>) {
    if (j.is_array() && j.size() == 3) {
      out.a = 1;
      return readFloats(j, &out.r, 3, error);
    }
    return readFloats(j, &out.r, 4, error);
  } else if constexpr (std::is_same_v<V, Rect>) {
    return readFloats(j, &out.x, 4, error);
  } else if constexpr (std::is_same_v<V, Quat>) {
    Vec3 e;  // authored as Euler degrees
    if (!readFloats(j, &e.x, 3, error)) return false;
    out = Quat::euler(e);
  } else if constexpr (IsRef<V>::value) {
    if (j.is_null()) {
      out.reset();
      return true;
    }
    std::string componentType;
    if (j.is_object() && j.contains("component")) {
      if (!j["component"].is_string()) {
        error = "\"component\" must be a type name";
        return false;
      }
      componentType = j["component"].get<std::string>();
      if (!Registry::instance().find(componentType)) {
        error = "unknown type '" + componentType + "'";
        return false;
      }
    }
    V* slot = &out;
    return ctx.deferRef(
        j, [slot, componentType](Object& o, std::string& err) { return assignRef(o, *slot, err, componentType); }, error);
  } else if constexpr (IsVector<V>::value) {
    using E = typename IsVector<V>::Element;
    if (!j.is_array()) {
      error = "expected a list, found " + jsonKind(j);
      return false;
    }
    out.clear();
    out.resize(j.size());  // sized once: deferred references point into it
    for (size_t i = 0; i < j.size(); ++i) {
      bool ok;
      if constexpr (std::is_same_v<E, bool>) {  // vector<bool> hands out proxies
        bool b = false;
        ok = readValue(j[i], b, ctx, error);
        out[i] = b;
      } else {
        ok = readValue(j[i], out[i], ctx, error);
      }
      if (!ok) {
        error = "item " + std::to_string(i) + ": " + error;
        return false;
      }
    }
  } else if constexpr (IsArray<V>::value) {
    if (!j.is_array() || j.size() != out.size()) {
      error = "expected a list of " + std::to_string(out.size()) + " items, found " + jsonKind(j);
      return false;
    }
    for (size_t i = 0; i < out.size(); ++i)
      if (!readValue(j[i], out[i], ctx, error)) {
        error = "item " + std::to_string(i) + ": " + error;
        return false;
      }
  } else if constexpr (IsStringMap<V>::value) {
    if (!j.is_object()) {
      error = "expected an object, found " + jsonKind(j);
      return false;
    }
    out.clear();
    for (auto& [k, v] : j.items())
      if (!readValue(v, out[k], ctx, error)) {
        error = k + ": " + error;
        return false;
      }
  } else if constexpr (std::is_same_v<V, EventBindings>) {
    return readBindings(j, out, ctx, error);
  } else if constexpr (requires(std::string & e) { V::fromJson(j, out, e); }) {
    // Engine value types that read themselves (audio clips, textures and the like).
    return V::fromJson(j, out, error);
  } else {
    const TypeInfo* rec = Registry::instance().record(std::type_index(typeid(V)));
    if (!rec) {
      error = "this kind of field cannot be set from a scene file";
      return false;
    }
    if (!j.is_object()) {
      error = "expected an object, found " + jsonKind(j);
      return false;
    }
    for (auto& [k, v] : j.items()) {
      const FieldInfo* f = rec->field(k);
      if (!f) {
        error = "unknown field '" + k + "'";
        return false;
      }
      if (!f->read(&out, v, ctx, error)) {
        error = k + ": " + error;
        return false;
      }
    }
  }
  return true;
}

// Copies bindings with their targets and object arguments mapped into a copied hierarchy.
// Listeners added in code are not copied: they belong to whoever added them.
void copyBindings(EventBindings& dst, const EventBindings& src, const std::function<Object*(Object*)>& remap);

template <class V>
void copyValue(V& dst, const V& src, const std::function<Object*(Object*)>& remap) {
  if constexpr (IsRef<V>::value) {
    using T = typename IsRef<V>::Target;
    T* t = src.get();
    if (!t) {
      dst.reset();
      return;
    }
    Object* o = nullptr;
    if constexpr (std::is_same_v<T, Object>)
      o = t;
    else
      o = &t->gameObject();
    Object* mapped = remap ? remap(o) : o;
    if (mapped == o || !mapped) {
      dst = src;
      return;
    }
    if constexpr (std::is_same_v<T, Object>) {
      dst = Ref<Object>(mapped);
    } else if constexpr (std::is_same_v<T, Transform>) {
      dst = Ref<Transform>(mapped->transform());
    } else {
      // The component at the same place among the copy's components of that class.
      auto from = o->getComponents<T>();
      auto to = mapped->getComponents<T>();
      size_t i = 0;
      while (i < from.size() && from[i] != t) ++i;
      if (i < from.size() && i < to.size())
        dst = Ref<T>(to[i]);
      else
        dst = src;
    }
  } else if constexpr (IsVector<V>::value || IsArray<V>::value) {
    if constexpr (IsVector<V>::value) dst.resize(src.size());
    if constexpr (std::is_same_v<typename V::value_type, bool>) {
      dst = src;
    } else {
      for (size_t i = 0; i < src.size(); ++i) copyValue(dst[i], src[i], remap);
    }
  } else if constexpr (IsStringMap<V>::value) {
    dst.clear();
    for (auto& [k, v] : src) copyValue(dst[k], v, remap);
  } else if constexpr (std::is_same_v<V, EventBindings>) {
    copyBindings(dst, src, remap);
  } else if constexpr (std::is_class_v<V> && std::is_copy_assignable_v<V>) {
    dst = src;
    // Registered records may hold references: copy those through the map too.
    if (const TypeInfo* rec = Registry::instance().record(std::type_index(typeid(V))))
      for (auto& f : rec->fields) f.copy(&dst, &src, remap);
  } else if constexpr (std::is_copy_assignable_v<V>) {
    dst = src;
  }
}

// ------------------------------------------------------------------ registration

template <class V>
bool readField(void* field, const Json& j, LoadContext& ctx, std::string& error) {
  return readValue(j, *static_cast<V*>(field), ctx, error);
}
template <class V>
void copyField(void* dst, const void* src, const std::function<Object*(Object*)>& remap) {
  copyValue(*static_cast<V*>(dst), *static_cast<const V*>(src), remap);
}
template <class T, class M, class B>
void* locateMember(void* owner, const FieldInfo& f) {
  M B::*member;
  std::memcpy(&member, f.member, sizeof member);
  return &(static_cast<T*>(owner)->*member);
}

template <class T>
std::unique_ptr<Component> makeComponent() {
  return std::unique_ptr<Component>(new T());
}
template <class T>
bool isComponentOf(const Component& c) {
  return dynamic_cast<const T*>(&c) != nullptr;
}
template <class T, class Described>
void* componentAs(Component& c) {
  return static_cast<void*>(static_cast<Described*>(dynamic_cast<T*>(&c)));
}

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class B>
  TypeBuilder& field(const char* name, M B::*member) {
    static_assert(std::is_base_of_v<B, T> || std::is_same_v<B, T>);
    static_assert(sizeof member <= sizeof(FieldInfo::member) && std::is_trivially_copyable_v<M B::*>);
    FieldInfo f;
    f.name = name;
    f.readAt = &readField<M>;
    f.copyAt = &copyField<M>;
    f.locate = &locateMember<T, M, B>;
    std::memcpy(f.member, &member, sizeof member);
    info_.fields.push_back(std::move(f));
    return *this;
  }

  // A check of the authored values, run by the loader after the fields are read.
  TypeBuilder& validate(std::function<bool(const T&, std::string&)> check) {
    info_.validate = [check](const Component& c, std::string& e) { return check(static_cast<const T&>(c), e); };
    return *this;
  }

  // Operations with no argument or one string, int, float, bool, object or transform argument.
  template <class B, class R>
  TypeBuilder& method(const char* name, R (B::*fn)()) {
    return add(name, 0, [fn](T& t, const BindingArg&, std::string&) {
      (t.*fn)();
      return true;
    });
  }
  template <class B, class R>
  TypeBuilder& method(const char* name, R (B::*fn)() const) {
    return add(name, 0, [fn](T& t, const BindingArg&, std::string&) {
      (t.*fn)();
      return true;
    });
  }
  template <class B, class R, class A>
  TypeBuilder& method(const char* name, R (B::*fn)(A)) {
    return methodWithArg<A>(name, [fn](T& t, A a) { (t.*fn)(std::forward<A>(a)); });
  }
  template <class B, class R, class A>
  TypeBuilder& method(const char* name, R (B::*fn)(A) const) {
    return methodWithArg<A>(name, [fn](T& t, A a) { (t.*fn)(std::forward<A>(a)); });
  }

 private:
  template <class A, class Call>
  TypeBuilder& methodWithArg(const char* name, Call call) {
    using Arg = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
    if constexpr (std::is_same_v<Arg, std::string>) {
      return add(name, 1, [call](T& t, const BindingArg& a, std::string& e) {
        auto* s = std::get_if<std::string>(&a);
        if (!s) {
          e = "expects a string argument";
          return false;
        }
        std::string copy = *s;
        call(t, copy);
        return true;
      });
    } else if constexpr (std::is_same_v<Arg, bool>) {
      return add(name, 4, [call](T& t, const BindingArg& a, std::string& e) {
        auto* b = std::get_if<bool>(&a);
        if (!b) {
          e = "expects true or false";
          return false;
        }
        call(t, *b);
        return true;
      });
    } else if constexpr (std::is_integral_v<Arg> || std::is_enum_v<Arg>) {
      return add(name, 2, [call](T& t, const BindingArg& a, std::string& e) {
        auto* d = std::get_if<double>(&a);
        if (!d) {
          e = "expects a number argument";
          return false;
        }
        using Whole = std::conditional_t<std::is_enum_v<Arg>, int, Arg>;
        // Out-of-range or fractional numbers are refused rather than converted.
        if (!(*d >= static_cast<double>(std::numeric_limits<Whole>::min()) &&
              *d <= static_cast<double>(std::numeric_limits<Whole>::max())) ||
            *d != static_cast<double>(static_cast<long long>(*d))) {
          e = "expects a whole number in range";
          return false;
        }
        call(t, static_cast<Arg>(static_cast<Whole>(*d)));
        return true;
      });
    } else if constexpr (std::is_floating_point_v<Arg>) {
      return add(name, 3, [call](T& t, const BindingArg& a, std::string& e) {
        auto* d = std::get_if<double>(&a);
        if (!d) {
          e = "expects a number argument";
          return false;
        }
        if (!(std::abs(*d) <= static_cast<double>(std::numeric_limits<Arg>::max()))) {
          e = "expects a number in range";
          return false;
        }
        call(t, static_cast<Arg>(*d));
        return true;
      });
    } else if constexpr (std::is_same_v<Arg, Object> || std::is_same_v<Arg, Transform>) {
      return add(name, std::is_same_v<Arg, Object> ? 5 : 6, [call](T& t, const BindingArg& a, std::string& e) {
        auto* r = std::get_if<Ref<Object>>(&a);
        Object* o = r ? r->get() : nullptr;
        if (!o) {
          e = "expects an object argument";
          return false;
        }
        if constexpr (std::is_same_v<Arg, Object>) {
          if constexpr (std::is_pointer_v<std::remove_cvref_t<A>>)
            call(t, o);
          else
            call(t, *o);
        } else {
          if constexpr (std::is_pointer_v<std::remove_cvref_t<A>>)
            call(t, &o->transform());
          else
            call(t, o->transform());
        }
        return true;
      });
    } else {
      static_assert(sizeof(A) == 0, "bindable operations take no argument or one string, number, bool or object");
      return *this;
    }
  }

  TypeBuilder& add(const char* name, int kind, std::function<bool(T&, const BindingArg&, std::string&)> fn) {
    info_.methods.push_back(
        {name, kind, [fn](Component& c, const BindingArg& a, std::string& e) { return fn(static_cast<T&>(c), a, e); }});
    return *this;
  }
  TypeInfo& info_;
};

template <class T, class Described>
bool Registry::addComponent(const char* name, void (*fill)(TypeBuilder<Described>&)) {
  static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<Described, T>);
  TypeInfo info;
  info.name = name;
  info.type = std::type_index(typeid(T));
  info.described = std::type_index(typeid(Described));
  info.factory = &makeComponent<T>;
  info.isInstance = &isComponentOf<T>;
  info.self = &componentAs<T, Described>;
  TypeBuilder<Described> b(info);
  fill(b);
  add(std::move(info), false);
  return true;
}

template <class T>
bool Registry::addRecord(void (*fill)(TypeBuilder<T>&)) {
  TypeInfo info;
  info.name = typeid(T).name();
  info.type = std::type_index(typeid(T));
  info.described = info.type;
  TypeBuilder<T> b(info);
  fill(b);
  add(std::move(info), true);
  return true;
}

}  // namespace platform

#define SKIDLINE_CAT2(a, b) a##b
#define SKIDLINE_CAT(a, b) SKIDLINE_CAT2(a, b)

#define SKIDLINE_REGISTER(Type, Name)                                                                    \
  static void SKIDLINE_CAT(skidlineFill_, __LINE__)(::platform::TypeBuilder<Type> & r);                  \
  [[maybe_unused]] static const bool SKIDLINE_CAT(skidlineRegistered_, __LINE__) =                       \
      ::platform::Registry::instance().addComponent<Type>(Name, &SKIDLINE_CAT(skidlineFill_, __LINE__)); \
  static void SKIDLINE_CAT(skidlineFill_, __LINE__)([[maybe_unused]] ::platform::TypeBuilder<Type> & r)

// A component whose fields and operations are registered on its base class `Described` (a family).
#define SKIDLINE_REGISTER_AS(Type, Described, Name)                                                                 \
  static void SKIDLINE_CAT(skidlineFill_, __LINE__)(::platform::TypeBuilder<Described> & r);                        \
  [[maybe_unused]] static const bool SKIDLINE_CAT(skidlineRegistered_, __LINE__) =                                  \
      ::platform::Registry::instance().addComponent<Type, Described>(Name, &SKIDLINE_CAT(skidlineFill_, __LINE__)); \
  static void SKIDLINE_CAT(skidlineFill_, __LINE__)([[maybe_unused]] ::platform::TypeBuilder<Described> & r)

#define SKIDLINE_RECORD(Type)                                                                   \
  static void SKIDLINE_CAT(skidlineFill_, __LINE__)(::platform::TypeBuilder<Type> & r);         \
  [[maybe_unused]] static const bool SKIDLINE_CAT(skidlineRegistered_, __LINE__) =              \
      ::platform::Registry::instance().addRecord<Type>(&SKIDLINE_CAT(skidlineFill_, __LINE__)); \
  static void SKIDLINE_CAT(skidlineFill_, __LINE__)([[maybe_unused]] ::platform::TypeBuilder<Type> & r)

#define SKIDLINE_ENUM(Type, ...)                                             \
  [[maybe_unused]] static const bool SKIDLINE_CAT(skidlineEnum_, __LINE__) = \
      ::platform::Registry::instance().addEnum<Type>(__VA_ARGS__)
