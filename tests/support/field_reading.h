#pragma once
// Reading authored component fields in tests without a scene file: a load context that has no
// objects to refer to, and a reader that fills a new component of a registered type.
#include <memory>
#include <string>

#include "platform/data/registry.h"

namespace test {

struct NoReferences : platform::LoadContext {
  bool deferRef(const platform::Json&, std::function<bool(platform::Object&, std::string&)>, std::string& error) override {
    error = "no references here";
    return false;
  }
};

// A new component of `type` with `fields` read in; null with an error naming the field on failure.
inline std::unique_ptr<platform::Component> readComponent(const std::string& type, const platform::Json& fields,
                                                          std::string& error) {
  const platform::TypeInfo* info = platform::Registry::instance().find(type);
  if (!info || !info->factory) {
    error = "unknown type " + type;
    return nullptr;
  }
  auto c = info->factory();
  NoReferences ctx;
  for (auto& [k, v] : fields.items()) {
    const platform::FieldInfo* f = info->field(k);
    if (!f) {
      error = "unknown field " + k;
      return nullptr;
    }
    if (!f->read(c.get(), v, ctx, error)) {
      error = k + ": " + error;
      return nullptr;
    }
  }
  return c;
}

}  // namespace test
