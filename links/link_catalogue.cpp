/*
 * Keeps one process-wide table of link ids and URLs, checking each entry of the file before it is
 * stored. A system factory refills the table for each run, and url() fills it on demand if neither
 * load() nor set() has done so.
 */
#include "links/link_catalogue.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/core/log.h"
#include "platform/data/json_text.h"

namespace {

struct Catalogue {
  std::map<std::string, std::string> links;
  bool loaded = false;
};
// A function-local static is built on first use, so the table does not depend on the order of
// static initialisation between source files.
Catalogue& catalogue() {
  static Catalogue c;
  return c;
}

bool hasControlCharacter(const std::string& s) {
  // The bytes must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and count as below 0x20.
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Each run reads the links of its own assets folder.
[[maybe_unused]] const bool kLoadsWithEachRun = platform::registerSystemFactory(
    platform::SystemOrder::GameData,
    [](platform::Engine&, const platform::RunOptions& options) { LinkCatalogue::load(options.assetsDir); });

}  // namespace

bool LinkCatalogue::load(const std::string& assetsDir) {
  Catalogue& c = catalogue();
  c.links.clear();
  // Set before reading, so a failed load also counts and url() does not try the file again on each
  // call.
  c.loaded = true;
  const std::string path = (std::filesystem::path(assetsDir) / "links.json").string();
  std::ifstream in(path);
  if (!in) return !std::filesystem::exists(path);  // no file: no links, and nothing wrong
  in.close();
  nlohmann::json doc;
  std::string problem;
  if (!platform::parseJsonFile(path, doc, problem) || !doc.is_object()) {
    if (problem.empty()) problem = "expected a JSON object of link id to URL";
    platform::Log::error(path + ": " + problem + "; no links are configured");
    return false;
  }
  for (auto& [id, value] : doc.items()) {
    std::string problem;
    if (!value.is_string())
      problem = "the URL is not a string";
    else if (hasControlCharacter(value.get<std::string>()))
      problem = "the URL contains a control character";
    else if (!platform::App::allowedScheme(value.get<std::string>()))
      problem = "only http, https, mailto and market links can be opened";
    // A bad entry costs only itself: the rest still load and the result stays true.
    if (!problem.empty()) {
      platform::Log::error(path + ": link '" + id + "': " + problem + "; the link is left out");
      continue;
    }
    c.links[id] = value.get<std::string>();
  }
  return true;
}

void LinkCatalogue::set(std::map<std::string, std::string> links) {
  catalogue().links = std::move(links);
  catalogue().loaded = true;
}

std::optional<std::string> LinkCatalogue::url(const std::string& id) {
  if (!catalogue().loaded) load(platform::currentRunOptions().assetsDir);
  auto it = catalogue().links.find(id);
  if (it == catalogue().links.end()) return std::nullopt;
  return it->second;
}

const std::map<std::string, std::string>& LinkCatalogue::links() { return catalogue().links; }
