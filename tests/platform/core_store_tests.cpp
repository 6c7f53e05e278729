// The persistent store: round trips, atomic writes, corrupt files, saving at the end of a frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/store.h"
#include "support/test_engine.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under the system's temporary directory and a settings path inside
// it. Tests open Store objects on that path, often a second one to prove that a value reached the
// disk and not just memory.
struct StoreFixture : ::testing::Test {
  fs::path dir;
  std::string file;
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    dir = fs::temp_directory_path() /
          ("skidline_store_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what an earlier run that was cut short may have left.
    fs::remove_all(dir);
    // The folder "sub" is not created here, so the first save has to make it.
    file = (dir / "sub" / "prefs.json").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // A missing file reads as empty text, the same as an empty one, so tests that care about the
  // difference also ask fs::exists.
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write(const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << text;
  }
};

TEST_F(StoreFixture, ValuesSurviveAReopen) {
  {
    // The inner scope ends this store before the next one opens the file.
    Store s(file);
    s.setInt("Level", 3);
    s.setFloat("Volume", 0.25f);
    s.setString("Name", "Ada");
    ASSERT_TRUE(s.save());
  }
  Store s(file);
  EXPECT_EQ(s.getInt("Level"), 3);
  EXPECT_FLOAT_EQ(s.getFloat("Volume"), 0.25f);
  EXPECT_EQ(s.getString("Name"), "Ada");
  EXPECT_EQ(s.getInt("Missing", 7), 7);
  EXPECT_EQ(s.getInt("Name", 5), 5);  // wrong kind reads as the fallback
  // A whole number can be read as a float, while text read as a number gives the fallback.
  EXPECT_FLOAT_EQ(s.getFloat("Level"), 3.0f);
  for (auto& e : fs::directory_iterator(fs::path(file).parent_path()))
    EXPECT_EQ(e.path().filename(), "prefs.json") << "no temporary file is left behind";
}

TEST_F(StoreFixture, AnInterruptedWriteKeepsTheOldContent) {
  {
    Store s(file);
    s.setInt("Level", 2);
    ASSERT_TRUE(s.save());
  }
  const std::string before = read(file);
  {
    Store s(file);
    s.setInt("Level", 9);
    // Returning false from the hook stops the save after the new content is written but before it
    // takes the old file's place.
    s.setBeforeRenameHook([] { return false; });  // the game dies between the write and the rename
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(s.dirty());  // still to be written
  }
  // Also shows that the store did not write its unsaved value when it went out of scope.
  EXPECT_EQ(read(file), before);
  Store s(file);
  EXPECT_EQ(s.getInt("Level"), 2);
  EXPECT_EQ(Log::entries().size(), 0u);
}

TEST_F(StoreFixture, ACorruptFileIsSetAsideWithOneWarning) {
  // Cut-off JSON, an empty file, valid JSON that is not an object (twice), and an object followed
  // by stray text.
  for (const char* bad : {"{\"Level\": 3", "", "[1, 2]", "\"just text\"", "{\"a\": 1} trailing"}) {
    Log::clear();
    // Removes the copy from the previous round, so the check below can only see this round's.
    fs::remove(file + ".corrupt");
    write(bad);
    Store s(file);
    EXPECT_TRUE(s.values().empty()) << bad;
    EXPECT_EQ(Log::entries().size(), 1u) << bad;
    ASSERT_FALSE(Log::entries().empty());
    EXPECT_EQ(Log::entries()[0].channel, LogChannel::Warning);
    EXPECT_EQ(read(file + ".corrupt"), bad);
    // The bad file is moved, not copied: its old path is free again.
    EXPECT_FALSE(fs::exists(file));
    // The next save writes a fresh file and leaves the set-aside one alone.
    s.setInt("Level", 1);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(Store(file).getInt("Level"), 1);
    EXPECT_EQ(read(file + ".corrupt"), bad);
  }
}

TEST_F(StoreFixture, OddButReadableValuesAreClampedOrSkipped) {
  // The first two lie outside the 32-bit range. "huge" is the largest unsigned 64-bit value, which
  // would turn into -1 if it were simply cast to a signed type. "far" is beyond the largest float,
  // about 3.4e38.
  write(R"({"big": 99999999999, "small": -99999999999, "huge": 18446744073709551615,
            "far": 1e300, "flag": true, "list": [1], "nested": {"a": 1}, "ok": 4})");
  Store s(file);
  EXPECT_EQ(s.getInt("big"), INT32_MAX);
  EXPECT_EQ(s.getInt("small"), INT32_MIN);
  EXPECT_EQ(s.getInt("huge"), INT32_MAX);
  EXPECT_FLOAT_EQ(s.getFloat("far"), std::numeric_limits<float>::max());
  // Kinds the store has no type for are left out without a warning, and the entries beside them
  // still load.
  EXPECT_FALSE(s.hasKey("flag"));
  EXPECT_FALSE(s.hasKey("nested"));
  EXPECT_EQ(s.getInt("ok"), 4);
  EXPECT_TRUE(Log::entries().empty());
}

TEST_F(StoreFixture, TextThatIsNotUtf8IsStillSaved) {
  Store s(file);
  // The bytes 0xff and 0xfe never occur in valid UTF-8. Only the key is checked afterwards, so the
  // test does not fix how such text is stored.
  s.setString("Name", std::string("A\xff\xfe", 3));
  EXPECT_TRUE(s.save());
  EXPECT_TRUE(Store(file).hasKey("Name"));
}

TEST_F(StoreFixture, ADirectoryIsNotTakenForACorruptFile) {
  fs::create_directories(file);
  Store s(file);
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_FALSE(fs::exists(file + ".corrupt"));
  EXPECT_EQ(Log::count(LogChannel::Error, "The settings file '" + file + "' is a directory; progress will not be saved"), 1u);
  s.setInt("Level", 1);
  EXPECT_FALSE(s.save());  // kept in memory only
  EXPECT_EQ(s.getInt("Level"), 1);
  // Still the one error from opening; the refused save adds no other.
  EXPECT_EQ(Log::entries().size(), 1u);
}

TEST_F(StoreFixture, AFailingWriteIsReportedOnceNotEveryFrame) {
  Store s(file);
  fs::create_directories(dir);
  std::ofstream(dir / "sub") << "";  // a file where the folder should be: nothing can be written
  for (int i = 0; i < 5; ++i) {
    s.setInt("Level", i);
    s.flushIfChanged();
  }
  EXPECT_EQ(Log::entries().size(), 1u);
  fs::remove(dir / "sub");
  // No new value is set here: the store remembers that it has something unwritten, so once the
  // obstacle is gone the last value, 4, is saved.
  s.flushIfChanged();
  EXPECT_EQ(Store(file).getInt("Level"), 4);
}

// Changes a value in one frame; the store is written at that frame's end.
class Scorer : public Component {
 public:
  Store* store = nullptr;
  void onFrame() override {
    // Frames count from 0, so this is the third one.
    if (Time::frameCount() == 2) store->setInt("Score", 42);
  }
};

TEST_F(StoreFixture, AChangedValueIsWrittenAtTheEndOfItsFrame) {
  // Declared before the engine, which holds a pointer to it, so the store is destroyed last.
  Store s(file);
  test::TestEngine t;
  t.engine.setStore(&s);
  t.engine.createObject("scorer").addComponent<Scorer>().store = &s;
  // Frames 0 and 1; the score changes in the next step, and the engine writes it without the test
  // calling save.
  t.step(2);
  EXPECT_FALSE(fs::exists(file));  // nothing changed yet, nothing written
  t.step();
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(Store(file).getInt("Score"), 42);
}

}  // namespace
