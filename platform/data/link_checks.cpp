/*
 * Maps each component class to its post-load check in a table built on first use, so static
 * initialisers can register in any order; registering again replaces.
 */
#include "platform/data/link_checks.h"

#include <map>

namespace platform {

namespace {

std::map<std::type_index, LinkedCheck>& checks() {
  static std::map<std::type_index, LinkedCheck> table;
  return table;
}

}  // namespace

bool addLinkedCheck(std::type_index type, LinkedCheck check) {
  checks()[type] = std::move(check);
  return true;
}

const LinkedCheck* linkedCheck(std::type_index type) {
  auto it = checks().find(type);
  return it == checks().end() ? nullptr : &it->second;
}

}  // namespace platform
