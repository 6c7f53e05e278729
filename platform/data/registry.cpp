#include "platform/data/registry.h"

#include <cmath>

#include "platform/core/log.h"

namespace platform {

Registry& Registry::instance() {
  static Registry r;
  return r;
}

void Registry::add(TypeInfo info, bool isRecord) {
  auto p = std::make_unique<TypeInfo>(std::move(info));
  if (isRecord) {
    records_[p->type] = std::move(p);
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

std::string Registry::typeName(const Component& c) const {
  if (const TypeInfo* t = find(std::type_index(typeid(c)))) return t->name;
  return typeid(c).name();
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : byName_) out.push_back(n);
  return out;
}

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

bool readFloats(const Json& j, float* out, int n, std::string& error) {
  if (!j.is_array() || j.size() != static_cast<size_t>(n)) {
    error = "expected a list of " + std::to_string(n) + " numbers, found " + jsonKind(j);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!j[static_cast<size_t>(i)].is_number()) {
      error = "expected a list of " + std::to_string(n) + " numbers";
      return false;
    }
    double d = j[static_cast<size_t>(i)].get<double>();
    if (!std::isfinite(d)) {
      error = "numbers must be finite";
      return false;
    }
    out[i] = static_cast<float>(d);
  }
  return true;
}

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
void invokeOne(const Binding& b, const BindingArg& arg) {
  Object* o = b.target.get();
  if (!o) return;  // the target is gone: nothing to call
  std::string error;
  if (!callMethod(*o, b.component, b.method, arg, error)) Log::error("Binding on '" + o->name() + "': " + error);
}
}  // namespace

void EventBindings::invoke() const {
  auto copy = bindings;  // a call may change the scene the list lives in
  auto listeners = listeners_;
  for (auto& b : copy) invokeOne(b, b.arg);
  for (auto& l : listeners) l();
}

void EventBindings::invoke(const BindingArg& value) const {
  auto copy = bindings;
  auto listeners = listeners_;
  for (auto& b : copy) invokeOne(b, std::holds_alternative<std::monostate>(b.arg) ? value : b.arg);
  for (auto& l : listeners) l();
}

bool readBindings(const Json& j, EventBindings& out, LoadContext& ctx, std::string& error) {
  if (!j.is_array()) {
    error = "expected a list of bindings, found " + jsonKind(j);
    return false;
  }
  out.bindings.clear();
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
    Json target = b["target"].is_string() ? Json{{"ref", b["target"]}} : b["target"];
    std::string comp = dst.component;
    Binding* slot = &dst;
    if (!ctx.deferRef(target, [slot, comp](Object& o, std::string& e) {
          slot->target = Ref<Object>(o);
          if (!Registry::instance().componentOf(o, comp)) {
            e = "binding target '" + o.name() + "' has no component '" + comp + "'";
            return false;
          }
          return true;
        }, error)) {
      error = where + error;
      return false;
    }
    if (b.contains("arg")) {
      const Json& a = b["arg"];
      if (a.is_string()) dst.arg = a.get<std::string>();
      else if (a.is_boolean()) dst.arg = a.get<bool>();
      else if (a.is_number()) dst.arg = a.get<double>();
      else if (a.is_object() && a.contains("ref")) {
        if (!ctx.deferRef(a, [slot](Object& o, std::string&) { slot->arg = Ref<Object>(o); return true; }, error)) {
          error = where + error;
          return false;
        }
      } else {
        error = where + "the argument must be a string, number, bool or {\"ref\": ID}";
        return false;
      }
      bool fits = (m->argKind == 1 && a.is_string()) || (m->argKind == 4 && a.is_boolean()) ||
                  ((m->argKind == 2 || m->argKind == 3) && a.is_number()) ||
                  ((m->argKind == 5 || m->argKind == 6) && a.is_object());
      if (!fits) {
        error = where + "'" + dst.method + "' does not take an argument of that kind";
        return false;
      }
    }
  }
  return true;
}

}  // namespace platform
