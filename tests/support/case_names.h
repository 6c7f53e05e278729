#pragma once
// Pieces of readable names for parameterised test cases (test names allow letters, digits and '_').
#include <cmath>
#include <string>

namespace test {

// 0.55 -> "0_55", 90 -> "90", infinity -> "never" (a delay or a time that never comes).
inline std::string numberName(float value) {
  if (std::isinf(value)) return "never";
  std::string s = std::to_string(value);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  for (char& c : s)
    if (c == '.')
      c = '_';
    else if (c == '-')
      c = 'm';
  return s;
}

}  // namespace test
