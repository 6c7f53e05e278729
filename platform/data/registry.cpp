/*
 * Keeps the descriptions of component and record types and uses them to turn scene-file JSON into
 * values and calls by name. Components are found by name or by C++ type, records by type only.
 * Readers report a refusal as text, and callers put the place in front of it as it travels up.
 * Event bindings are checked against the registered types while being read, so those types must be
 * registered first; their objects arrive through deferred references, and invoking them looks up
 * the type, operation and component again.
 */
#include "platform/data/registry.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/core/log.h"

namespace platform {

Registry& Registry::instance() {
  static Registry r;
  return r;
}

// The name table owns a component's description and the type table borrows it. The description
// sits on the heap, so the borrowed pointer stays good when the name table grows.
void Registry::add(TypeInfo info, bool isRecord) {
  auto p = std::make_unique<TypeInfo>(std::move(info));
  if (isRecord) {
    // std::move is only a cast here: `p` is emptied by the assignment, after its type has been
    // read. A record registered again replaces the earlier one.
    records_[p->type] = std::move(p);
    return;
  }
  // Two classes under one scene-file name is a programming error; the first keeps the name
  // (replacing it would leave the type table pointing at a dropped entry).
  if (byName_.count(p->name)) {
    // The second class gets no entry by type either, so looking it up by its C++ type finds
    // nothing.
    std::fprintf(stderr, "component type name '%s' is registered twice\n", p->name.c_str());
    duplicates_.push_back(p->name);
    return;
  }
  byType_[p->type] = p.get();
  std::string name = p->name;
  byName_[name] = std::move(p);
}

const TypeInfo* Registry::find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::record(std::type_index type) const {
  auto it = records_.find(type);
  return it == records_.end() ? nullptr : it->second.get();
}

// The lookup is by exact class: an object of an unregistered subclass gets its own C++ name, not
// that of its registered base.
std::string Registry::typeName(const Component& c) const {
  if (const TypeInfo* t = find(std::type_index(typeid(c)))) return t->name;
  // Unregistered classes (the engine's loading screen, test probes) by their C++ name, written as
  // scene files write types: the engine's own without its namespace, others with dots.
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence std::free as the deleter. If it fails, the raw
  // type name is used.
  std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && plain ? plain.get() : typeid(c).name();
  // 10 is the length of "platform::". Removing it first keeps the loop below from turning it into
  // "platform."; a name like "game::ui::Panel" becomes "game.ui.Panel".
  if (name.starts_with("platform::")) name.erase(0, 10);
  for (size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at)) name.replace(at, 2, ".");
  return name;
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : byName_) out.push_back(n);
  return out;
}

// Takes the first live match in the object's component order; ones already marked destroyed are
// passed over. Null covers both an unknown type name and an object without such a component.
Component* Registry::componentOf(Object& o, const std::string& typeName) const {
  const TypeInfo* t = find(typeName);
  if (!t) return nullptr;
  for (auto& c : o.components())
    if (!c->destroyed() && t->isInstance(*c)) return c.get();
  return nullptr;
}

const FieldInfo* TypeInfo::field(const std::string& n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::method(const std::string& n) const {
  for (auto& m : methods)
    if (m.name == n) return &m;
  return nullptr;
}

// Each text carries its article so that it fits after "found". Signed, unsigned and floating
// numbers are separate kinds in the library and share the default.
std::string jsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a bool";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "a number";
  }
}

bool readFloat(const Json& j, float& out, std::string& error) {
  if (!j.is_number()) {
    error = "expected a number, found " + jsonKind(j);
    return false;
  }
  double d = j.get<double>();
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // too. 1e39 is refused because the largest float is about 3.4e38.
  if (!(std::abs(d) <= static_cast<double>(std::numeric_limits<float>::max()))) {
    error = "the number " + j.dump() + " is out of range";
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

bool readWhole(const Json& j, long double lo, long double hi, long double& out, std::string& error) {
  if (!j.is_number()) {
    error = "expected a whole number, found " + jsonKind(j);
    return false;
  }
  // Each number is fetched by its stored kind: 18446744073709551615 read as signed would turn into
  // -1, and a large integer read through double would lose its last digits.
  long double d = j.is_number_unsigned()  ? static_cast<long double>(j.get<unsigned long long>())
                  : j.is_number_integer() ? static_cast<long double>(j.get<long long>())
                                          : static_cast<long double>(j.get<double>());
  // A float without a fraction counts as whole: 3.0 passes, 3.5 does not. NaN differs from its own
  // floor and fails as well.
  if (d != std::floor(d) || d < lo || d > hi) {
    error = "expected a whole number in range, found " + j.dump();
    return false;
  }
  out = d;
  return true;
}

// The length must match exactly. When an item fails, the ones before it have already been written
// to `out`, so callers must not use it after false.
bool readFloats(const Json& j, float* out, int n, std::string& error) {
  if (!j.is_array() || j.size() != static_cast<size_t>(n)) {
    error = "expected a list of " + std::to_string(n) + " numbers, found " +
            (j.is_array() ? "a list of " + std::to_string(j.size()) : jsonKind(j));
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!readFloat(j[static_cast<size_t>(i)], out[i], error)) {
      error = "item " + std::to_string(i) + ": " + error;
      return false;
    }
  }
  return true;
}

// Copies the bindings but not the listeners of `src`. Targets and object arguments that `remap`
// knows are replaced by their counterparts; where it gives null, or is empty itself, the old
// reference stays.
void copyBindings(EventBindings& dst, const EventBindings& src, const std::function<Object*(Object*)>& remap) {
  auto mapped = [&](const Ref<Object>& r) {
    Object* o = r.get();
    Object* m = (o && remap) ? remap(o) : nullptr;
    return m ? Ref<Object>(m) : r;
  };
  dst.bindings = src.bindings;
  for (auto& b : dst.bindings) {
    b.target = mapped(b.target);
    if (auto* r = std::get_if<Ref<Object>>(&b.arg)) *r = mapped(*r);
  }
}

// Looks up type, operation and component in that order, so the error names the first thing
// missing.
bool callMethod(Object& target, const std::string& component, const std::string& method, const BindingArg& arg,
                std::string& error) {
  const TypeInfo* t = Registry::instance().find(component);
  if (!t) {
    error = "unknown component type '" + component + "'";
    return false;
  }
  const MethodInfo* m = t->method(method);
  if (!m) {
    error = "component '" + component + "' has no operation '" + method + "'";
    return false;
  }
  Component* c = Registry::instance().componentOf(target, component);
  if (!c) {
    error = "object '" + target.name() + "' has no component '" + component + "'";
    return false;
  }
  if (!m->call(*c, arg, error)) {
    error = component + "." + method + ": " + error;
    return false;
  }
  return true;
}

namespace {
// A failed call is logged and not passed on, so the remaining bindings still run.
void invokeOne(const Binding& b, const BindingArg& arg) {
  Object* o = b.target.get();
  if (!o) return;  // the target is gone: nothing to call
  std::string error;
  if (!callMethod(*o, b.component, b.method, arg, error)) Log::error("Binding on '" + o->name() + "': " + error);
}
}  // namespace

// Bindings run first, then the listeners, both from copies. A target destroyed by an earlier call
// in the same round is skipped by invokeOne.
void EventBindings::invoke() const {
  auto copy = bindings;  // a call may change the scene the list lives in
  auto listeners = listeners_;
  for (auto& b : copy) invokeOne(b, b.arg);
  for (auto& l : listeners) l();
}

void EventBindings::invoke(const BindingArg& value) const {
  auto copy = bindings;
  auto listeners = listeners_;
  // An argument stored in the binding wins over the event's value, which only fills in where none
  // was given. The listeners receive no value.
  for (auto& b : copy) invokeOne(b, std::holds_alternative<std::monostate>(b.arg) ? value : b.arg);
  for (auto& l : listeners) l();
}

bool readBindings(const Json& j, EventBindings& out, LoadContext& ctx, std::string& error) {
  if (!j.is_array()) {
    error = "expected a list of bindings, found " + jsonKind(j);
    return false;
  }
  out.bindings.clear();
  // Sized once, up front: the deferred callbacks keep pointers to these elements, so the list must
  // not grow or be reallocated until the references are resolved.
  out.bindings.resize(j.size());
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& b = j[i];
    Binding& dst = out.bindings[i];
    std::string where = "binding " + std::to_string(i) + ": ";
    if (!b.is_object() || !b.contains("target") || !b.contains("component") || !b.contains("method") ||
        !b["component"].is_string() || !b["method"].is_string()) {
      error = where + "needs target, component and method";
      return false;
    }
    dst.component = b["component"].get<std::string>();
    dst.method = b["method"].get<std::string>();
    const TypeInfo* t = Registry::instance().find(dst.component);
    if (!t) {
      error = where + "unknown component type '" + dst.component + "'";
      return false;
    }
    const MethodInfo* m = t->method(dst.method);
    if (!m) {
      error = where + "component '" + dst.component + "' has no operation '" + dst.method + "'";
      return false;
    }
    // A plain string is shorthand: "door" is treated like {"ref": "door"}.
    Json target = b["target"].is_string() ? Json{{"ref", b["target"]}} : b["target"];
    std::string comp = dst.component;
    Binding* slot = &dst;
    // Whether the object has the component can be told only when the object is known, so that
    // check sits in the callback. The slot pointer and the name are captured by value because the
    // locals end with this loop pass.
    if (!ctx.deferRef(
            target,
            [slot, comp](Object& o, std::string& e) {
              slot->target = Ref<Object>(o);
              if (!Registry::instance().componentOf(o, comp)) {
                e = "binding target '" + o.name() + "' has no component '" + comp + "'";
                return false;
              }
              return true;
            },
            error)) {
      error = where + error;
      return false;
    }
    // A binding without "arg" is not compared with what the method takes; its argument stays empty
    // and can be filled by the value given to invoke.
    if (b.contains("arg")) {
      const Json& a = b["arg"];
      if (a.is_string())
        dst.arg = a.get<std::string>();
      else if (a.is_boolean())
        dst.arg = a.get<bool>();
      else if (a.is_number())
        dst.arg = a.get<double>();
      else if (a.is_object() && a.contains("ref")) {
        if (!ctx.deferRef(
                a,
                [slot](Object& o, std::string&) {
                  slot->arg = Ref<Object>(o);
                  return true;
                },
                error)) {
          error = where + error;
          return false;
        }
      } else {
        error = where + "the argument must be a string, number, bool or {\"ref\": ID}";
        return false;
      }
      // 2.0 counts as whole and 2.5 does not, so a method of kind 2 accepts the first and refuses
      // the second, while kind 3 takes both.
      bool whole = a.is_number_integer() || (a.is_number_float() && a.get<double>() == std::floor(a.get<double>()));
      bool fits = (m->argKind == 1 && a.is_string()) || (m->argKind == 4 && a.is_boolean()) || (m->argKind == 2 && whole) ||
                  (m->argKind == 3 && a.is_number()) || ((m->argKind == 5 || m->argKind == 6) && a.is_object());
      if (!fits) {
        error = where + "'" + dst.method + "' does not take an argument of that kind";
        return false;
      }
    }
  }
  return true;
}

}  // namespace platform
