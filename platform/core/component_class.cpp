/*
 * Holds the two process-wide tables behind type look-ups: the tests, indexed by query number, and
 * one record per concrete class, found through typeid. Entries are not removed, so numbers and
 * record references stay valid.
 */
#include "platform/core/component_class.h"

#include <map>
#include <memory>
#include <typeindex>

#include "platform/core/component.h"

namespace platform {

namespace {
std::vector<TypeTest>& typeTests() {
  static std::vector<TypeTest> tests;
  return tests;
}
}  // namespace

TypeQueryId registerTypeQuery(TypeTest test) {
  typeTests().push_back(test);
  return static_cast<TypeQueryId>(typeTests().size() - 1);
}

TypeTest typeQueryTest(TypeQueryId id) { return typeTests()[id]; }

ComponentClass& ComponentClass::of(const Component& c) {
  static std::map<std::type_index, std::unique_ptr<ComponentClass>> classes;
  auto& slot = classes[std::type_index(typeid(c))];
  if (!slot) slot = std::make_unique<ComponentClass>();
  return *slot;
}

// Gaps become kUnknown: with 2 answers held, id 5 grows the list to 6 and leaves 2 to 4 open.
bool ComponentClass::learn(TypeQueryId id, const Component& c) {
  if (id >= answers_.size()) answers_.resize(id + 1, kUnknown);
  bool yes = typeQueryTest(id)(c);
  answers_[id] = yes ? kYes : kNo;
  return yes;
}

}  // namespace platform
