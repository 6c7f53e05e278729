/*
 * Checks the way from a pressed link button to the system's URL opener, and the loading of the
 * links.json table behind it. A button holds only an id; the press looks it up in LinkCatalogue
 * and hands the URL to App, which records it and, outside record-only mode, starts the opener. The
 * catalogue, App and the log are shared by the whole process, so tests clear what they rely on and
 * empty the table when done. The loading tests write links.json into temporary folders, except for
 * one that reads the committed table.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "links/link_button.h"
#include "links/link_catalogue.h"
#include "platform/app/services.h"
#include "platform/data/registry.h"
#include "support/field_reading.h"
#include "support/test_engine.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// The process id keeps test runs in parallel processes apart, and leftovers under the same name
// are removed first. The caller deletes the folder when done.
fs::path tempFolder(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("skidline-links-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// The stream is a temporary that closes at the end of the statement, so the file is complete when
// this returns.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// Record-only mode lets a press be checked through openedUrls() without starting a browser.
struct LinkScene : ::testing::Test {
  test::TestEngine t;
  void SetUp() override {
    App::reset();
    App::setRecordOnly(true);
  }
  void TearDown() override {
    App::reset();
    LinkCatalogue::set({});
  }
  LinkButton& button(const std::string& linkId, const char* name = "Link") {
    auto& b = t.engine.createObject(name).addComponent<LinkButton>();
    b.linkId = linkId;
    return b;
  }
};

TEST_F(LinkScene, PressingTwiceOpensTwice) {
  LinkCatalogue::set({{"web.home", "https://skidline.example/"}});
  Object& o = button("web.home").gameObject();
  std::string error;
  // Called by name through the registry, the way scene data refers to it, while other tests call
  // the method directly.
  ASSERT_TRUE(callMethod(o, "LinkButton", "UrlLinkOrWeb", {}, error)) << error;
  ASSERT_TRUE(callMethod(o, "LinkButton", "UrlLinkOrWeb", {}, error)) << error;
  EXPECT_EQ(App::openedUrls(), (std::vector<std::string>{"https://skidline.example/", "https://skidline.example/"}));
  EXPECT_TRUE(Log::entries().empty());
}

TEST_F(LinkScene, AnIdWithoutAConfiguredUrlOpensNothingWithOneWarning) {
  LinkCatalogue::set({{"web.home", "https://skidline.example/"}});
  button("web.nowhere", "Broken").UrlLinkOrWeb();
  EXPECT_TRUE(App::openedUrls().empty());
  ASSERT_EQ(Log::entries().size(), 1u);
  EXPECT_EQ(Log::entries()[0].channel, LogChannel::Warning);
  EXPECT_EQ(Log::entries()[0].text,
            "LinkButton on 'Broken': link 'web.nowhere' is not configured in links.json; nothing is opened");
}

TEST_F(LinkScene, ShellCharactersReachTheOpenerAsOneUnchangedArgument) {
  // A stand-in for the system opener, found first on the search path, that writes down its arguments.
  fs::path dir = tempFolder("opener");
  fs::path opener = dir / "xdg-open", out = dir / "args.txt", injected = dir / "injected";
  // The script writes its argument count and first argument to a .part file and then renames it,
  // so the wait below never sees a half-written result.
  writeFile(opener,
            "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$SKIDLINE_TEST_OPENER_OUT.part\"\n"
            "mv \"$SKIDLINE_TEST_OPENER_OUT.part\" \"$SKIDLINE_TEST_OPENER_OUT\"\n");
  ::chmod(opener.c_str(), 0755);
  // If a shell saw this text, the spaces and & would split it and either touch command would
  // create the injected file.
  const std::string url =
      "https://skidline.example/a b?x=1&y=$(touch " + injected.string() + ");z=`touch " + injected.string() + "`|w>v 'q\"*";
  LinkCatalogue::set({{"odd", url}});

  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
  ::setenv("SKIDLINE_TEST_OPENER_OUT", out.c_str(), 1);
  // Recording alone is switched off just for this one press, so that a real process is started.
  App::setRecordOnly(false);
  button("odd").UrlLinkOrWeb();
  App::setRecordOnly(true);
  ::setenv("PATH", oldPath.c_str(), 1);
  ::unsetenv("SKIDLINE_TEST_OPENER_OUT");

  // The opener runs as a separate process, so its output is polled for up to 500 * 10 ms = 5 s.
  for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(out)) << "the opener did not run";
  std::ifstream in(out);
  std::string count, arg;
  std::getline(in, count);
  std::getline(in, arg);
  EXPECT_EQ(count, "1");
  // The URL holds no newline, so the second getline reads the whole argument.
  EXPECT_EQ(arg, url);
  EXPECT_FALSE(fs::exists(injected)) << "no shell ran the URL";
  EXPECT_EQ(App::openedUrls(), std::vector<std::string>{url});
  fs::remove_all(dir);
}

TEST(LinkCatalogueFile, BadEntriesAreLeftOutWithOneErrorEach) {
  Log::setEcho(false);
  Log::clear();
  fs::path dir = tempFolder("entries");
  writeFile(dir / "links.json", R"json({
    "good": "https://skidline.example/good",
    "mail": "mailto:contact@skidline.example",
    "store": "market://details?id=example.skidline",
    "number": 7,
    "script": "javascript:alert(1)",
    "file": "file:///etc/passwd",
    "noScheme": "skidline.example",
    "newline": "https://skidline.example/\nrm -rf"
  })json");
  // Bad entries do not make the load fail. Of the eight entries, three schemes are accepted
  // (https, mailto, market) and five entries are dropped.
  EXPECT_TRUE(LinkCatalogue::load(dir.string()));
  EXPECT_EQ(LinkCatalogue::links().size(), 3u);
  EXPECT_EQ(LinkCatalogue::url("good"), std::optional<std::string>("https://skidline.example/good"));
  EXPECT_EQ(LinkCatalogue::url("script"), std::nullopt);
  const std::string file = (dir / "links.json").string();
  EXPECT_EQ(Log::count(LogChannel::Error, file + ": link 'number': the URL is not a string; the link is left out"), 1u);
  // Inside the raw string, \n is still two characters. The JSON parser turns it into a real
  // newline, which is the control character reported here.
  EXPECT_EQ(Log::count(LogChannel::Error, file + ": link 'newline': the URL contains a control character; the link is left out"),
            1u);
  EXPECT_EQ(Log::entries().size(), 5u);
  fs::remove_all(dir);
  LinkCatalogue::set({});
}

TEST(LinkCatalogueFile, MalformedOrMissingFiles) {
  Log::setEcho(false);
  struct Case {
    const char* text;  // null: no file
    bool ok;
    size_t errors;
  };
  // A missing file counts as success with an empty table and no error. Text that does not parse,
  // or a top level that is not an object, fails with one error.
  for (Case c :
       {Case{nullptr, true, 0}, {"{ not json", false, 1}, {"[\"https://skidline.example/\"]", false, 1}, {"{}", true, 0}}) {
    Log::clear();
    fs::path dir = tempFolder("malformed");
    if (c.text) writeFile(dir / "links.json", c.text);
    // An entry from before shows whether load() clears the table even when it fails or finds no
    // file.
    LinkCatalogue::set({{"stale", "https://skidline.example/"}});
    EXPECT_EQ(LinkCatalogue::load(dir.string()), c.ok) << (c.text ? c.text : "(no file)");
    EXPECT_TRUE(LinkCatalogue::links().empty()) << "an old table never survives a load";
    EXPECT_EQ(Log::entries().size(), c.errors);
    fs::remove_all(dir);
  }
  LinkCatalogue::set({});
}

TEST(LinkCatalogueFile, CommittedTableHasTheThirtyFourLinksByKind) {
  Log::setEcho(false);
  Log::clear();
  ASSERT_TRUE(LinkCatalogue::load(SKIDLINE_ASSETS_DIR));
  EXPECT_TRUE(Log::entries().empty());
  const auto& links = LinkCatalogue::links();
  EXPECT_EQ(links.size(), 34u);
  std::map<std::string, int> kinds;
  for (auto& [id, url] : links) {
    // The kind is the part before the first dot, so social.page.slash counts as social. An id
    // without a dot would be its own kind, since substr then takes the whole string.
    std::string kind = id.substr(0, id.find('.'));
    ++kinds[kind];
    EXPECT_TRUE(App::allowedScheme(url)) << id;
    if (kind == "shopApp")
      EXPECT_EQ(url.rfind("market://", 0), 0u) << id;
    else if (kind == "mail")
      EXPECT_EQ(url.rfind("mailto:", 0), 0u) << id;
    else
      EXPECT_EQ(url.rfind("https://skidline.example/", 0), 0u) << id << " stays on our own domain";
  }
  // The counts add up to the 34 checked above, so adding a link means changing both places.
  EXPECT_EQ(kinds,
            (std::map<std::string, int>{
                {"store", 16}, {"shop", 4}, {"shopApp", 4}, {"web", 3}, {"social", 3}, {"video", 2}, {"mail", 1}, {"short", 1}}));
  // The two URLs differ only by the final slash, which holds only if loading keeps URLs exactly as
  // written.
  EXPECT_EQ(links.at("social.page") + "/", links.at("social.page.slash"));
  LinkCatalogue::set({});
}

}  // namespace

namespace {

TEST(LinkButtonAuthoredData, LinkIdAndOperation) {
  std::string error;
  auto c = test::readComponent("LinkButton", {{"linkId", "video.playlist"}}, error);
  ASSERT_TRUE(c) << error;
  EXPECT_EQ(static_cast<LinkButton&>(*c).linkId, "video.playlist");
  const MethodInfo* m = Registry::instance().find("LinkButton")->method("UrlLinkOrWeb");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->argKind, 0);
  // A number is refused, not turned into text.
  EXPECT_FALSE(test::readComponent("LinkButton", {{"linkId", 3}}, error));
}

}  // namespace
