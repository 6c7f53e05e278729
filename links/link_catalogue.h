#pragma once
// The link targets of the menus' link buttons: link id to URL, read from DIR/links.json
// (one JSON object: {"ID": "URL", ...}). Entries that are not strings, contain control characters or
// use a scheme the system opener refuses are left out with one error naming the file and the id;
// a missing file means no links.
#include <map>
#include <optional>
#include <string>

class LinkCatalogue {
 public:
  // Replaces the table with the links of DIR/links.json; false when the file is unreadable or
  // malformed (the table is then empty and one error is logged).
  static bool load(const std::string& assetsDir);
  // Replaces the table (tests and tools).
  static void set(std::map<std::string, std::string> links);
  // The URL of a link id; loads the current run's assets folder on first use.
  static std::optional<std::string> url(const std::string& id);
  static const std::map<std::string, std::string>& links();
};
