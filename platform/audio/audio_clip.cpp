/*
 * Wraps shared sample data as a clip, made from a named recipe or from raw samples. The recipe
 * routes all go through fromRecipe, which changes the result only on success. A clip without data
 * is valid: it has an empty name and zero length.
 */
#include "platform/audio/audio_clip.h"

#include "platform/audio/clip_recipes.h"
#include "platform/core/log.h"

namespace platform {

const std::string& AudioClip::name() const {
  static const std::string none;
  return data_ ? data_->name : none;
}

// Seconds are samples over frequency: 22050 samples at 44100 give 0.5.
float AudioClip::length() const {
  if (!data_ || data_->frequency <= 0) return 0;
  return static_cast<float>(data_->samples.size()) / static_cast<float>(data_->frequency);
}

bool AudioClip::fromRecipe(const std::string& recipe, AudioClip& out, std::string& error) {
  auto data = synthesizeClip(recipe, error);
  if (!data) return false;
  out = AudioClip(std::move(data));
  return true;
}

AudioClip AudioClip::named(const std::string& recipe) {
  AudioClip clip;
  std::string error;
  if (!fromRecipe(recipe, clip, error)) Log::error(error);
  return clip;
}

// Null is accepted and clears the clip, while any other non-string value is an error.
bool AudioClip::fromJson(const nlohmann::json& j, AudioClip& out, std::string& error) {
  if (j.is_null()) {
    out = AudioClip();
    return true;
  }
  if (!j.is_string()) {
    error = "expected a clip recipe name";
    return false;
  }
  return fromRecipe(j.get<std::string>(), out, error);
}

AudioClip AudioClip::fromSamples(std::string name, std::vector<float> samples, int frequency) {
  auto data = std::make_shared<ClipData>();
  data->name = std::move(name);
  data->frequency = frequency > 0 ? frequency : kClipSampleRate;
  data->samples = std::move(samples);
  return AudioClip(std::move(data));
}

}  // namespace platform
