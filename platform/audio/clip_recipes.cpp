#include "platform/audio/clip_recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace platform {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kRate = static_cast<float>(kClipSampleRate);

std::vector<float> silence(float seconds) { return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f); }

// Deterministic white noise, so every run makes the same sounds.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
  }

 private:
  uint32_t state_;
};

// A two-pole resonant band-pass (state-variable filter) run over the buffer twice, so the
// filter's state at the loop point matches and noise loops have no seam.
void bandPassLoop(std::vector<float>& s, float centreHz, float q, bool highPass = false, bool lowPass = false) {
  float f = 2.0f * std::sin(3.14159265f * std::min(centreHz, kRate / 6) / kRate);
  float damp = 1.0f / std::max(q, 0.1f);
  float low = 0, band = 0;
  std::vector<float> out(s.size());
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < s.size(); ++i) {
      float high = s[i] - low - damp * band;
      band += f * high;
      low += f * band;
      out[i] = highPass ? high : (lowPass ? low : band);
    }
  s = std::move(out);
}

void normalize(std::vector<float>& s, float peak = 0.8f) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m > 1e-6f)
    for (float& v : s) v *= peak / m;
}

// Sum of harmonics of f0 with amplitudes 1/k^tilt; f0 × seconds must be whole for a seamless loop.
std::vector<float> engineLoop(float f0, float seconds, int harmonics, float tilt, uint32_t seed) {
  auto s = silence(seconds);
  Noise noise(seed);
  std::vector<float> phaseOffset(static_cast<size_t>(harmonics) + 1);
  for (auto& p : phaseOffset) p = noise.next() * 3.14159f;
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float v = 0;
    // Half-order harmonic: the uneven firing of the cylinders.
    v += 0.25f * std::sin(kTwoPi * 0.5f * f0 * t + phaseOffset[0]);
    for (int k = 1; k <= harmonics; ++k)
      v += std::sin(kTwoPi * f0 * static_cast<float>(k) * t + phaseOffset[static_cast<size_t>(k)]) /
           std::pow(static_cast<float>(k), tilt);
    s[i] = v;
  }
  // A little combustion roughness, looped without a seam.
  std::vector<float> grit(s.size());
  for (float& g : grit) g = noise.next();
  bandPassLoop(grit, f0 * 8, 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] += 0.15f * grit[i];
  normalize(s);
  return s;
}

std::vector<float> noiseLoop(float seconds, uint32_t seed, float centreHz, float q, bool highPass, bool lowPass) {
  auto s = silence(seconds);
  Noise noise(seed);
  for (float& v : s) v = noise.next();
  bandPassLoop(s, centreHz, q, highPass, lowPass);
  normalize(s);
  return s;
}

// A tone whose frequency follows `freq(t)` over a period; the mean frequency × period must be whole.
std::vector<float> sweptTone(float seconds, const std::function<float(float)>& freq, float thirdHarmonic) {
  auto s = silence(seconds);
  double phase = 0;  // in cycles
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float p = static_cast<float>(phase - std::floor(phase)) * kTwoPi;
    s[i] = std::sin(p) + thirdHarmonic * std::sin(3 * p);
    phase += freq(t) / kRate;
  }
  normalize(s);
  return s;
}

std::vector<float> decayingTone(float seconds, float hz, float decay, float noiseMix, uint32_t seed) {
  auto s = silence(seconds);
  Noise noise(seed);
  for (size_t i = 0; i < s.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    float env = std::exp(-t * decay) * std::min(1.0f, t * 2000);  // 0.5 ms attack: no click at start
    s[i] = env * ((1 - noiseMix) * std::sin(kTwoPi * hz * t) + noiseMix * noise.next());
  }
  normalize(s);
  return s;
}

struct Recipe {
  const char* name;
  bool loops;
  std::function<std::vector<float>()> make;
};

const std::vector<Recipe>& recipes() {
  static const std::vector<Recipe> table = {
      {"engine_low", true, [] { return engineLoop(40, 1.0f, 12, 1.0f, 11); }},
      {"engine_high", true, [] { return engineLoop(120, 1.0f, 10, 0.8f, 12); }},
      {"skid", true,
       [] {
         auto s = noiseLoop(1.0f, 21, 1400, 3, false, false);
         // A squeal on top of the scrub; 900 whole cycles per second keeps the loop seamless.
         for (size_t i = 0; i < s.size(); ++i) s[i] = 0.7f * s[i] + 0.3f * std::sin(kTwoPi * 900 * static_cast<float>(i) / kRate);
         normalize(s);
         return s;
       }},
      {"click", false, [] { return decayingTone(0.04f, 2000, 160, 0.3f, 31); }},
      {"crash", false,
       [] {
         auto s = silence(1.2f);
         Noise noise(41);
         for (float& v : s) v = noise.next();
         bandPassLoop(s, 500, 0.7f, false, true);
         for (size_t i = 0; i < s.size(); ++i) {
           float t = static_cast<float>(i) / kRate;
           float thump = std::sin(kTwoPi * 60 * t) * std::exp(-t * 8);
           s[i] = (s[i] + thump) * std::exp(-t * 3.5f) * std::min(1.0f, t * 2000);
         }
         normalize(s);
         return s;
       }},
      // Wail: a slow rise and fall around 900 Hz.
      {"siren_a", true,
       [] {
         return sweptTone(
             2.0f, [](float t) { return 900 + 300 * std::sin(kTwoPi * t / 2.0f); }, 0.2f);
       }},
      // Yelp: a fast triangle sweep around 1000 Hz, four per second.
      {"siren_b", true,
       [] {
         return sweptTone(
             1.0f,
             [](float t) {
               float u = std::fmod(t * 4, 1.0f);
               float tri = u < 0.5f ? u * 2 : 2 - u * 2;  // 0..1..0
               return 600 + 800 * tri;
             },
             0.3f);
       }},
      {"nitro", true, [] { return noiseLoop(1.0f, 51, 3000, 0.8f, true, false); }},
      {"rumble", true,
       [] {
         auto s = noiseLoop(1.0f, 61, 70, 1.2f, false, true);
         for (size_t i = 0; i < s.size(); ++i) s[i] = 0.7f * s[i] + 0.3f * std::sin(kTwoPi * 35 * static_cast<float>(i) / kRate);
         normalize(s);
         return s;
       }},
      {"beep", true,
       [] {
         return sweptTone(
             1.0f, [](float) { return 440.0f; }, 0);
       }},
      {"pickup", false,
       [] {
         auto s = silence(0.25f);
         for (size_t i = 0; i < s.size(); ++i) {
           float t = static_cast<float>(i) / kRate;
           float hz = t < 0.1f ? 880 : 1320;
           s[i] = std::sin(kTwoPi * hz * t) * std::exp(-t * 10) * std::min(1.0f, t * 2000);
         }
         normalize(s);
         return s;
       }},
      {"hover", false, [] { return decayingTone(0.06f, 1200, 60, 0.05f, 71); }},
  };
  return table;
}

}  // namespace

namespace {

using ClipFuture = std::shared_future<std::shared_ptr<const ClipData>>;

const Recipe* findRecipe(const std::string& name) {
  for (const Recipe& r : recipes())
    if (name == r.name) return &r;
  return nullptr;
}

std::shared_ptr<const ClipData> make(const Recipe& r) {
  auto data = std::make_shared<ClipData>();
  data->name = r.name;
  data->frequency = kClipSampleRate;
  data->samples = r.make();
  data->loopable = r.loops;
  return data;
}

// Each recipe's clip, made once per process: on a worker when asked for ahead of time, else by
// its first caller; a caller that finds it in the making waits for it.
ClipFuture clipOf(const Recipe& r, std::launch how) {
  static std::mutex mutex;
  static std::map<std::string, ClipFuture> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = made.find(r.name);
  if (it == made.end()) it = made.emplace(r.name, std::async(how, [&r] { return make(r); }).share()).first;
  return it->second;
}

}  // namespace

std::shared_ptr<const ClipData> synthesizeClip(const std::string& recipe, std::string& error) {
  if (const Recipe* r = findRecipe(recipe)) return clipOf(*r, std::launch::deferred).get();
  std::string known;
  for (const Recipe& r : recipes()) known += (known.empty() ? "" : ", ") + std::string(r.name);
  error = "unknown audio clip recipe '" + recipe + "' (known: " + known + ")";
  return nullptr;
}

void prepareClipRecipes() {
  for (const Recipe& r : recipes()) clipOf(r, std::launch::async);
}

std::vector<std::string> clipRecipeNames() {
  std::vector<std::string> out;
  for (const Recipe& r : recipes()) out.push_back(r.name);
  return out;
}

}  // namespace platform
