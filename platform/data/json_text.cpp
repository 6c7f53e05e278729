#include "platform/data/json_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

// The deepest nesting of arrays and objects, counting brackets outside strings. Unbalanced closers
// are not an escape: the parser stops at the first one before reaching what follows.
bool nestingWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      depth = std::max(depth - 1, 0);
    }
  }
  return true;
}

}  // namespace

bool parseJson(std::string_view text, nlohmann::json& out, std::string& error) {
  if (!nestingWithin(text, kMaxJsonDepth)) {
    error = "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep";
    return false;
  }
  try {
    out = nlohmann::json::parse(text.data(), text.data() + text.size());  // a pointer range parses faster
  } catch (const nlohmann::json::exception& e) {
    error = std::string("not valid JSON (") + e.what() + ")";
    return false;
  }
  return true;
}

bool parseJsonFile(const std::string& path, nlohmann::json& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || in.bad()) {
    error = "cannot be read";
    return false;
  }
  return parseJson(text.str(), out, error);
}

}  // namespace platform
