// The progress file at every kind of path and with every kind of content: what the game reads,
// what it reports, and that the player's progress is never lost or written where it must not be.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/store.h"
#include "support/temp_assets.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

const std::string kKey = "levelMenuMo";

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode;
}

// What one run of the game did with the file: the level it read, what it logged.
struct Outcome {
  int level = -1;  // -1: no stored level
  int errors = 0;
  int warnings = 0;
};

// A run that reads the file, then raises the level three times (a write at the end of each frame).
// With `twoCopies` a second running copy opened the same file and writes in between.
Outcome play(const std::string& path, bool twoCopies) {
  Log::setEcho(false);
  Log::clear();
  Outcome o;
  Store game(path);
  Store other(twoCopies ? path : "");
  o.level = game.getInt(kKey, -1);
  for (int level = 5; level <= 7; ++level) {
    other.setInt(kKey, level + 10);
    other.flushIfChanged();
    game.setInt(kKey, level);
    game.flushIfChanged();
  }
  for (const LogEntry& e : Log::entries()) {
    o.errors += e.channel == LogChannel::Error;
    o.warnings += e.channel == LogChannel::Warning;
  }
  return o;
}

// The superuser reads any file, so a file it may not read is tried as an ordinary user.
Outcome playAsOrdinaryUser(const std::string& path) {
  if (::geteuid() != 0) return play(path, false);
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    Outcome o = play(path, false);
    ssize_t written = ::write(pipeEnds[1], &o, sizeof o);
    ::_exit(written == static_cast<ssize_t>(sizeof o) ? 0 : 3);
  }
  ::close(pipeEnds[1]);
  Outcome o;
  o.level = -100;  // the child failed to report
  if (::read(pipeEnds[0], &o, sizeof o) != static_cast<ssize_t>(sizeof o)) o.level = -100;
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return o;
}

struct PrefsCase {
  const char* name;
  // Makes what lies at the prefs path in `dir` and returns the path the game is given.
  std::function<fs::path(const fs::path& dir)> make;
  Outcome expected;
  int stored;  // levelMenuMo in the file the path names afterwards (-1: none there)
  // Further checks of what was left on disk.
  std::function<void(const fs::path& dir, const fs::path& path)> after = [](const fs::path&, const fs::path&) {};
  bool ordinaryUser = false;
  bool twoCopies = false;
};

const char* kProgress = R"({"levelMenuMo": 3, "optionvalu": 1})";

std::vector<PrefsCase> prefsCases() {
  return {
      {"no file yet", [](const fs::path& d) { return d / "new" / "prefs.json"; }, {-1, 0, 0}, 7},
      {"a file with progress",
       [](const fs::path& d) {
         writeText(d / "prefs.json", kProgress);
         ::chmod((d / "prefs.json").c_str(), 0600);
         return d / "prefs.json";
       },
       {3, 0, 0},
       7,
       [](const fs::path&, const fs::path& p) { EXPECT_EQ(modeOf(p) & 07777, 0600u) << "the file's mode is kept"; }},
      {"a file the player cannot read",
       [](const fs::path& d) {
         writeText(d / "prefs.json", kProgress);
         ::chmod((d / "prefs.json").c_str(), 0);
         ::chmod(d.c_str(), 0777);  // the folder would let the game replace it
         return d / "prefs.json";
       },
       {-1, 1, 0},
       3,
       [](const fs::path&, const fs::path& p) {
         EXPECT_EQ(readText(p), kProgress);
         EXPECT_EQ(modeOf(p) & 07777, 0u);
       },
       true},
      {"a device node",
       [](const fs::path& d) {
         fs::path p = d / "prefs.json";
         // A device of its own where allowed (the superuser), else a link to the null device.
         if (::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) fs::create_symlink("/dev/null", p);
         return p;
       },
       {-1, 1, 0},
       -1,
       [](const fs::path& d, const fs::path& p) {
         EXPECT_TRUE(fs::is_character_file(p));
         EXPECT_FALSE(fs::exists(d / "prefs.json.corrupt"));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"a FIFO",
       [](const fs::path& d) {
         ::mkfifo((d / "prefs.json").c_str(), 0644);
         return d / "prefs.json";
       },
       {-1, 1, 0},
       -1,
       [](const fs::path& d, const fs::path& p) {
         EXPECT_TRUE(fs::is_fifo(p));
         EXPECT_FALSE(fs::exists(d / "prefs.json.corrupt"));
       }},
      {"a directory",
       [](const fs::path& d) {
         fs::create_directories(d / "prefs.json");
         return d / "prefs.json";
       },
       {-1, 1, 0},
       -1,
       [](const fs::path& d, const fs::path& p) {
         EXPECT_TRUE(fs::is_directory(p));
         EXPECT_FALSE(fs::exists(d / "prefs.json.corrupt"));
       }},
      {"a symbolic link",
       [](const fs::path& d) {
         writeText(d / "saves" / "real.json", kProgress);
         fs::create_symlink("saves/real.json", d / "prefs.json");
         return d / "prefs.json";
       },
       {3, 0, 0},
       7,
       [](const fs::path& d, const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p)) << "the link stays a link";
         EXPECT_EQ(Store((d / "saves" / "real.json").string()).getInt(kKey), 7);
       }},
      {"a dangling symbolic link",
       [](const fs::path& d) {
         fs::create_symlink("real.json", d / "prefs.json");
         return d / "prefs.json";
       },
       {-1, 0, 0},
       7,
       [](const fs::path& d, const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(d / "real.json")));
       }},
      {"a read-only file",
       [](const fs::path& d) {
         writeText(d / "prefs.json", kProgress);
         ::chmod((d / "prefs.json").c_str(), 0444);
         return d / "prefs.json";
       },
       {3, 0, 1},
       3,
       [](const fs::path&, const fs::path& p) {
         EXPECT_EQ(readText(p), kProgress);
         EXPECT_EQ(modeOf(p) & 07777, 0444u);
       }},
      {"two copies of the game at once",
       [](const fs::path& d) {
         writeText(d / "prefs.json", kProgress);
         return d / "prefs.json";
       },
       {3, 0, 0},
       7,  // the last write wins, whole
       [](const fs::path& d, const fs::path&) {
         for (auto& e : fs::directory_iterator(d))
           EXPECT_EQ(e.path().filename(), "prefs.json") << "no temporary file is left behind";
       },
       false,
       true},
      {"values out of range",
       [](const fs::path& d) {
         writeText(d / "prefs.json", R"({"levelMenuMo": -99999999999, "optionvalu": 1e300})");
         return d / "prefs.json";
       },
       {INT32_MIN, 0, 0},
       7},
      {"a corrupt file",
       [](const fs::path& d) {
         writeText(d / "prefs.json", "{\"levelMenuMo\": 3");
         return d / "prefs.json";
       },
       {-1, 0, 1},
       7,
       [](const fs::path& d, const fs::path&) { EXPECT_EQ(readText(d / "prefs.json.corrupt"), "{\"levelMenuMo\": 3"); }},
  };
}

TEST(PrefsFile, EveryKindOfPathAndContentHasItsDocumentedResult) {
  for (const PrefsCase& c : prefsCases()) {
    SCOPED_TRACE(c.name);
    testsupport::TempAssets temp;
    const fs::path dir = temp.dir();
    const fs::path path = c.make(dir);
    Outcome o = c.ordinaryUser ? playAsOrdinaryUser(path.string()) : play(path.string(), c.twoCopies);
    EXPECT_EQ(o.level, c.expected.level);
    EXPECT_EQ(o.errors, c.expected.errors);
    EXPECT_EQ(o.warnings, c.expected.warnings);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      Log::clear();
      ::chmod(path.c_str(), st.st_mode | 0400);  // the test may look where the player could not
      int stored = Store(path.string()).getInt(kKey, -1);
      ::chmod(path.c_str(), st.st_mode);
      EXPECT_EQ(stored, c.stored);
    } else {
      EXPECT_EQ(c.stored, -1) << "no regular file holds the progress";
    }
    c.after(dir, path);
  }
}

// A folder in memory where there is one: the same renames and exclusive creation as on a disk, but
// its syncs cost nothing, so 20,000 synced writes take a second rather than most of a minute.
fs::path memoryFolder() {
  std::error_code ec;
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path();
}

// Two running copies each write the file 10,000 times while a reader keeps reading it: every read
// finds a whole file that one of them wrote.
TEST(PrefsFile, TwoProcessesWritingAtOnceNeverLeaveABrokenFile) {
  testsupport::TempAssets temp(memoryFolder());
  const std::string path = temp.path("prefs.json");
  constexpr int kWrites = 10000;
  auto writer = [&](int copy) {
    Log::setEcho(false);
    Log::clear();
    Store store(path);
    for (int i = 0; i < kWrites; ++i) {
      store.setInt("copy", copy);
      store.setInt(kKey, i);
      store.setInt("check", copy * 100000 + i);
      store.save();
    }
    ::_exit(Log::entries().empty() ? 0 : 1);
  };
  pid_t copies[2];
  for (int copy = 0; copy < 2; ++copy)
    if ((copies[copy] = ::fork()) == 0) writer(copy + 1);
  long reads = 0, broken = 0;
  int statuses[2] = {-1, -1};
  bool done[2] = {false, false};
  auto running = [&] {
    for (int c = 0; c < 2; ++c)
      if (!done[c]) done[c] = ::waitpid(copies[c], &statuses[c], WNOHANG) == copies[c];
    return !done[0] || !done[1];
  };
  for (;;) {
    bool more = running();
    std::ifstream in(path, std::ios::binary);
    if (in) {  // (no file yet before the first write)
      std::stringstream ss;
      ss << in.rdbuf();
      std::string text = ss.str();
      ++reads;
      auto j = nlohmann::json::parse(text, nullptr, false);
      bool whole = j.is_object() && j.value("copy", 0) >= 1 && j.value("copy", 0) <= 2 &&
                   j.value("check", -1) == j.value("copy", 0) * 100000 + j.value(kKey, -1);
      if (!whole) ++broken;
    }
    if (!more) break;
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy logged an error";
  std::printf("two processes, %d writes each: %ld reads of the file, %ld broken\n", kWrites, reads, broken);
  EXPECT_EQ(broken, 0);
  EXPECT_GT(reads, 0);
  auto final = nlohmann::json::parse(readText(path));
  EXPECT_EQ(final[kKey], kWrites - 1);
  for (auto& e : fs::directory_iterator(temp.dir()))
    EXPECT_EQ(e.path().filename(), "prefs.json") << "no temporary file is left behind";
}

}  // namespace
