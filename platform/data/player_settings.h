#pragma once
// The player's settings and controls: $XDG_CONFIG_HOME/skidline/settings.json (by default
// ~/.config/skidline/settings.json). Progress stays in the store's prefs file.
//
// Every entry has a kind, a default and a range. Reading a file keeps each valid entry and resets
// the others to their defaults with one warning; a file that is not JSON at all is kept aside as
// "settings.json.corrupt" (a partly wrong one is copied there) so nothing the player had is lost.
// Only a regular file is read or written (a link is followed); writes replace it atomically. A
// read-only file, or one that could not be kept aside, is read but never written over; when writes
// fail (a read-only folder) the game goes on with the values in memory and the log says so once.
//
//   { "masterVolume": 0.8, "fullScreen": false, "speedUnit": "mph",
//     "bindings": { "throttle": { "key": "i", "pad": "axis 5+" } },
//     "window": { "x": 40, "y": 30, "width": 1280, "height": 720 } }
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform {

class PlayerSettings {
 public:
  using Value = std::variant<bool, int, float, std::string>;

  // A key binding of one action: a key name ("w", "up", "none") and a pad control ("button 0",
  // "axis 5+", "none"). Empty means the action's default.
  struct Binding {
    std::string key;
    std::string pad;
  };
  struct WindowPlace {
    std::optional<int> x, y;  // nothing: centred
    int width = 1280, height = 720;
  };

  static std::string defaultPath();
  // The settings the running game uses; without one installed, defaults held in memory.
  static PlayerSettings& instance();
  static void setInstance(PlayerSettings* settings);

  // An empty path keeps everything in memory (headless runs without --settings).
  explicit PlayerSettings(std::string path = {});
  void open(const std::string& path);
  const std::string& path() const { return path_; }

  bool getBool(const std::string& key) const;
  int getInt(const std::string& key) const;
  float getFloat(const std::string& key) const;
  std::string getString(const std::string& key) const;
  // Sets a known entry; a value outside its range or of the wrong kind is refused (false).
  bool set(const std::string& key, const Value& value);
  void resetToDefaults();

  std::optional<Binding> binding(const std::string& action) const;
  void setBinding(const std::string& action, const Binding& binding);
  void clearBindings();
  const std::map<std::string, Binding>& bindings() const { return bindings_; }

  const WindowPlace& window() const { return window_; }
  void setWindow(const WindowPlace& place);

  // Incremented on every change, so appliers notice without a subscription.
  unsigned revision() const { return revision_; }
  bool dirty() const { return dirty_; }
  // The file's text: every entry, the bindings and the window place.
  std::string text() const;
  // Writes now; false when the file cannot be written (logged once per run of failures).
  bool save();
  void flushIfChanged() {
    if (dirty_) save();
  }

  // Names of every entry with its kind, for the dump and the settings screens.
  static std::vector<std::string> entryNames();
  // Checks a binding's text: the key is a key name, the pad a "button N" or "axis N+"/"axis N-".
  static bool validKeyText(const std::string& key);
  static bool validPadText(const std::string& pad);

 private:
  // `mayKeepAside`: a bad file may be moved or copied aside (not for a read-only one).
  void load(const std::string& text, bool mayKeepAside);
  void changed();

  std::string path_;
  std::map<std::string, Value> values_;
  std::map<std::string, Binding> bindings_;
  WindowPlace window_;
  unsigned revision_ = 0;
  bool dirty_ = false;
  bool failing_ = false;
  bool saving_ = true;  // false: the file is read but never written over
};

}  // namespace platform
