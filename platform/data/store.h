#pragma once
// The persistent store: integers (and strings and floats) under string keys in one JSON file.
// Writes are atomic (a temporary file of their own, flushed, renamed), so progress survives a crash
// and two running copies never see a half-written file; a corrupt file is set aside as
// "<file>.corrupt" and the game starts with defaults. Progress is never written over: a file that
// cannot be read, a path that is not a regular file and a read-only file keep the run in memory.
#include <map>
#include <string>
#include <variant>

namespace platform {

class Store {
 public:
  // The default file: $XDG_DATA_HOME/skidline/prefs.json, or ~/.local/share/skidline/prefs.json.
  static std::string defaultPath();
  // The store the running game uses (set by the application; tests may install their own).
  static Store& instance();
  static void setInstance(Store* store);

  explicit Store(std::string path = {});
  // Reads the file; a missing file is an empty store, a corrupt one is moved aside. A symbolic link
  // is followed: writes go to the file it names.
  void open(const std::string& path);
  const std::string& path() const { return path_; }

  int getInt(const std::string& key, int fallback = 0) const;
  float getFloat(const std::string& key, float fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, const std::string& value);
  bool hasKey(const std::string& key) const { return values_.count(key) > 0; }
  void deleteKey(const std::string& key);
  void deleteAll();

  // Writes now; false when nothing reached the file: an error in the log the first time a write
  // fails, or a store whose file is not to be written (reported once when that was found).
  bool save();
  // False once the file was found not to be written in this run (unreadable, not a regular file,
  // read-only).
  bool saving() const { return saving_; }
  void flushIfChanged() {
    if (dirty_) save();
  }
  bool dirty() const { return dirty_; }

  using Value = std::variant<int, float, std::string>;
  const std::map<std::string, Value>& values() const { return values_; }

  // Test seam: called between writing the temporary file and renaming it.
  void setBeforeRenameHook(bool (*hook)()) { beforeRename_ = hook; }

 private:
  void reportFailure(const std::string& message);
  void stopSaving(bool error, const std::string& message);
  void parse(const std::string& text, const std::string& target);

  std::string path_;
  std::map<std::string, Value> values_;
  bool dirty_ = false;
  bool failing_ = false;
  bool saving_ = true;
  bool (*beforeRename_)() = nullptr;
};

}  // namespace platform
