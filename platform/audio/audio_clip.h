#pragma once
// A sound the game can play: mono float samples made once from a named recipe and shared by
// every source that plays it. Copying a clip copies a handle, never the samples.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {

struct ClipData {
  std::string name;
  int frequency = 44100;       // samples per second
  std::vector<float> samples;  // mono, -1..1
  bool loopable = false;       // the recipe makes a seamless loop
};

class AudioClip {
 public:
  AudioClip() = default;
  explicit AudioClip(std::shared_ptr<const ClipData> data) : data_(std::move(data)) {}

  // The clip of a synthesis recipe ("engine_low", "click", ...), made on first use and cached.
  // An unknown recipe gives an empty clip and logs an error naming it.
  static AudioClip named(const std::string& recipe);
  // The same without logging: false with an error naming the recipe when it does not exist.
  static bool fromRecipe(const std::string& recipe, AudioClip& out, std::string& error);
  // Scene files write a clip as its recipe name; null leaves the field without a clip.
  static bool fromJson(const nlohmann::json& j, AudioClip& out, std::string& error);
  // A clip from samples made in code (tests, generated sounds).
  static AudioClip fromSamples(std::string name, std::vector<float> samples, int frequency = 44100);

  bool empty() const { return !data_ || data_->samples.empty(); }
  explicit operator bool() const { return !empty(); }
  const std::string& name() const;
  float length() const;  // seconds
  int frequency() const { return data_ ? data_->frequency : 0; }
  int samples() const { return data_ ? static_cast<int>(data_->samples.size()) : 0; }
  const std::shared_ptr<const ClipData>& data() const { return data_; }

  // Two clips are equal when they share their samples.
  bool operator==(const AudioClip& o) const { return data_ == o.data_; }

 private:
  std::shared_ptr<const ClipData> data_;
};

}  // namespace platform
