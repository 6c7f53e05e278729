#pragma once
// Cheap look-ups by component type. Every type a look-up asks for gets a small number; every
// concrete component class gets one record, found once when an instance is attached, that keeps
// the answer to "is this class a T?" for each number asked so far. A look-up is then an array
// read instead of a dynamic_cast. Everything runs on the engine's thread.
#include <cstdint>
#include <type_traits>
#include <vector>

namespace platform {

class Component;

using TypeQueryId = uint32_t;
using TypeTest = bool (*)(const Component&);

// A new number for a type asked about, with the test that answers for it.
TypeQueryId registerTypeQuery(TypeTest test);
TypeTest typeQueryTest(TypeQueryId id);

template <class T>
TypeQueryId typeQueryId() {
  static const TypeQueryId id = registerTypeQuery([](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; });
  return id;
}

class ComponentClass {
 public:
  // The record of c's concrete class (made on first sight).
  static ComponentClass& of(const Component& c);

  // Whether c, an instance of this class, is a kind of the asked-for type.
  bool is(TypeQueryId id, const Component& c) {
    if (id < answers_.size() && answers_[id] != kUnknown) return answers_[id] == kYes;
    return learn(id, c);
  }

 private:
  static constexpr int8_t kUnknown = -1, kNo = 0, kYes = 1;
  bool learn(TypeQueryId id, const Component& c);
  std::vector<int8_t> answers_;
};

}  // namespace platform
