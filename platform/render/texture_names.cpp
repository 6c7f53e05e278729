/*
 * Paints square RGBA images on the CPU from a fixed table that maps a name to a function of u and
 * v. Generation looks the function up, runs it at the centre of each pixel and rounds the result
 * to bytes; many patterns draw their variation from layered noise built on an integer hash, so a
 * name and size give the same pixels again. A mutex-guarded table of shared futures holds one
 * entry per name and requested size. Preparing ahead fills it from worker threads, and a later
 * request for pixels waits on that same entry.
 */
#include "platform/render/texture_names.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <mutex>

#include "platform/math/mathf.h"

namespace platform {

namespace {

struct Rgb {
  float r, g, b;
};

// Hash noise in 0..1 on integer lattice points, smoothed between them; tiles with period `period`.
float lattice(int x, int y, int period, uint32_t seed) {
  // In C++ % keeps the sign of the left operand, so the period is added and the remainder taken
  // again: with period 8, -1 becomes 7. Index 8 becomes 0, which makes the last cell blend into
  // the first.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeps 24 bits, which a float holds exactly, and divides by the largest such value, so both 0
  // and 1 can occur.
  return ((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.0f;
}

float valueNoise(float u, float v, int period, uint32_t seed) {
  float x = u * period, y = v * period;
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // Eases the weights so their slope is zero at both ends; plain linear weights would show creases
  // along the lattice lines. A fraction of 0.25 becomes 0.15625.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
  float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
  return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

float fractal(float u, float v, int basePeriod, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  // Each octave doubles the period and halves the weight: base 8 gives periods 8, 16, 32 and 64
  // with weights summing to 0.9375. Dividing by that sum brings the result back to 0..1.
  for (int o = 0; o < 4; ++o) {
    sum += valueNoise(u, v, basePeriod << o, seed + o) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// Each pattern gives colour and alpha at texture coordinates u, v in 0..1 (tiling seamlessly).
using Pattern = std::function<void(float u, float v, Rgb& c, float& a)>;

const std::map<std::string, Pattern>& patterns() {
  // Worker threads read this table at the same time. The language initialises a function-local
  // static once even under a race, and the table is const afterwards, so reading needs no lock.
  static const std::map<std::string, Pattern> table{
      {"white",
       [](float, float, Rgb& c, float&) {
         c = {1, 1, 1};
       }},
      {"checker",
       [](float u, float v, Rgb& c, float&) {
         bool odd = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) & 1;
         c = odd ? Rgb{0.35f, 0.35f, 0.37f} : Rgb{0.85f, 0.85f, 0.85f};
       }},
      {"asphalt",
       [](float u, float v, Rgb& c, float&) {
         // The grain has 256 cells a side, so at a texture size of 256 each pixel gets its own
         // hash value.
         float n = fractal(u, v, 8, 11), grain = lattice(static_cast<int>(u * 256), static_cast<int>(v * 256), 256, 12);
         float g = 0.2f + 0.1f * n + 0.08f * grain;
         c = {g, g, g * 1.04f};
       }},
      {"grass",
       [](float u, float v, Rgb& c, float&) {
         float n = fractal(u, v, 4, 21), blade = lattice(static_cast<int>(u * 128), static_cast<int>(v * 256), 128, 22);
         c = mix(Rgb{0.18f, 0.38f, 0.12f}, Rgb{0.35f, 0.58f, 0.2f}, 0.6f * n + 0.4f * blade);
       }},
      {"dirt",
       [](float u, float v, Rgb& c, float&) {
         c = mix(Rgb{0.33f, 0.24f, 0.15f}, Rgb{0.52f, 0.4f, 0.26f}, fractal(u, v, 8, 31));
       }},
      {"sand",
       [](float u, float v, Rgb& c, float&) {
         c = mix(Rgb{0.76f, 0.68f, 0.48f}, Rgb{0.88f, 0.8f, 0.6f}, fractal(u, v, 16, 41));
       }},
      {"gravel",
       [](float u, float v, Rgb& c, float&) {
         float n = valueNoise(u, v, 32, 51);
         // Noise above 0.55 jumps to the lightest colour, which gives flat pebbles with hard
         // edges; the rest is graded.
         c = mix(Rgb{0.35f, 0.34f, 0.32f}, Rgb{0.62f, 0.6f, 0.56f}, n > 0.55f ? 1.0f : n);
       }},
      {"concrete",
       [](float u, float v, Rgb& c, float&) {
         float g = 0.55f + 0.12f * fractal(u, v, 8, 61);
         c = {g, g, g};
       }},
      {"brick",
       [](float u, float v, Rgb& c, float&) {
         float row = v * 8;
         float shift = (static_cast<int>(row) & 1) ? 0.5f : 0.0f;
         // Odd rows move by half a brick, and the even row count keeps the bond going across the
         // tile edge. Both joints come out equally thick: 0.1 of a row (1/8) and 0.05 of a brick
         // (1/4) are each 0.0125 of the texture.
         float col = u * 4 + shift;
         bool mortar = (row - std::floor(row)) < 0.1f || (col - std::floor(col)) < 0.05f;
         c = mortar ? Rgb{0.75f, 0.73f, 0.7f} : mix(Rgb{0.55f, 0.2f, 0.15f}, Rgb{0.7f, 0.3f, 0.2f}, fractal(u, v, 8, 71));
       }},
      {"wood",
       [](float u, float v, Rgb& c, float&) {
         // Without the noise term this is 8 whole waves across u, so the edges meet; the noise
         // bends the rings by shifting the phase.
         float ring = std::sin((u * 16 + fractal(u, v, 4, 81) * 4) * kPi) * 0.5f + 0.5f;
         c = mix(Rgb{0.42f, 0.27f, 0.14f}, Rgb{0.6f, 0.42f, 0.24f}, ring);
       }},
      {"metal",
       [](float u, float v, Rgb& c, float&) {
         // Shrinking u leaves about 3 noise cells across against 64 down, which draws the noise
         // out into streaks along u.
         float g = 0.6f + 0.15f * valueNoise(u * 0.05f, v, 64, 91);
         c = {g, g, g * 1.03f};
       }},
      {"stripes",
       [](float u, float, Rgb& c, float&) {
         c = (static_cast<int>(u * 8) & 1) ? Rgb{0.9f, 0.1f, 0.1f} : Rgb{0.95f, 0.95f, 0.95f};
       }},
      {"lock",
       [](float u, float v, Rgb& c, float& a) {
         // A padlock on a clear ground: a body with a keyhole under a round shackle.
         c = {1, 1, 1};
         float dx = u - 0.5f, dy = v - 0.46f;
         float ring = std::sqrt(dx * dx + dy * dy);
         bool shackle = v < 0.46f && ring > 0.12f && ring < 0.2f;
         // The body starts at 0.44, above the shackle's lower limit of 0.46, so the two overlap
         // without a gap.
         bool body = u > 0.24f && u < 0.76f && v > 0.44f && v < 0.86f;
         float kx = u - 0.5f, ky = v - 0.6f;
         bool keyhole = kx * kx + ky * ky < 0.0025f || (std::fabs(kx) < 0.02f && ky > 0 && ky < 0.13f);
         a = (shackle || body) && !keyhole ? 1.0f : 0.0f;
       }},
      {"noise",
       [](float u, float v, Rgb& c, float&) {
         float n = fractal(u, v, 8, 101);
         c = {n, n, n};
       }},
      {"skidmark",
       [](float u, float, Rgb& c, float& a) {
         // Dark across the tread, soft at both edges.
         float edge = std::min(u, 1 - u) * 2;
         c = {0.08f, 0.08f, 0.08f};
         // The edge value is 0 at the sides and 1 in the middle, so full opacity is reached a
         // sixth of the way in.
         a = clamp01(edge * 3);
       }},
      {"particle",
       [](float u, float v, Rgb& c, float& a) {
         float dx = u - 0.5f, dy = v - 0.5f;
         float d = std::sqrt(dx * dx + dy * dy) * 2;
         c = {1, 1, 1};
         // The distance is 1 at the middle of each side and about 1.41 in the corners, where the
         // clamp keeps alpha at 0.
         a = clamp01(1 - d);
         a *= a;
       }},
  };
  return table;
}

}  // namespace

const std::vector<std::string>& proceduralTextureNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto& [k, v] : patterns()) n.push_back(k);
    return n;
  }();
  return names;
}

bool isProceduralTexture(const std::string& name) { return patterns().count(name) > 0; }

std::vector<uint8_t> generateProceduralTexture(const std::string& name, int size) {
  // The side of the result can differ from the request: 0 gives 1 pixel and 5000 gives 2048 a
  // side.
  size = std::clamp(size, 1, 2048);
  // The cast comes first so the product is computed in size_t. The fill of 255 is the opaque white
  // returned for an unknown name.
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4, 255);
  auto it = patterns().find(name);
  if (it == patterns().end()) return px;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Patterns that ignore alpha rely on this default to come out opaque.
      Rgb c{1, 1, 1};
      float a = 1;
      // Sampling at pixel centres keeps u and v strictly between 0 and 1, so u * 8 truncates to
      // 0..7.
      it->second((x + 0.5f) / size, (y + 0.5f) / size, c, a);
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      // Adding 0.5 rounds to nearest instead of down. The clamp must come first, because
      // converting an out-of-range float to a byte is undefined.
      p[0] = static_cast<uint8_t>(clamp01(c.r) * 255 + 0.5f);
      p[1] = static_cast<uint8_t>(clamp01(c.g) * 255 + 0.5f);
      p[2] = static_cast<uint8_t>(clamp01(c.b) * 255 + 0.5f);
      p[3] = static_cast<uint8_t>(clamp01(a) * 255 + 0.5f);
    }
  return px;
}

namespace {

// Textures made or in the making, by name and size. Each is made once, on a worker thread when
// asked for ahead of time, else by its first caller; later callers wait for it.
struct MadeTextures {
  // Held only while the table is searched or extended, not while pixels are made, so different
  // textures can be generated in parallel.
  std::mutex mutex;
  std::map<std::pair<std::string, int>, std::shared_future<std::vector<uint8_t>>> made;

  // The launch policy counts only when the entry is new; an existing entry is returned whichever
  // way it was started. The key holds the size as requested, before generation clamps it.
  std::shared_future<std::vector<uint8_t>> find(const std::string& name, int size, std::launch how) {
    std::lock_guard<std::mutex> lock(mutex);
    auto key = std::make_pair(name, size);
    auto it = made.find(key);
    if (it == made.end())
      it = made.emplace(key, std::async(how, [name, size] { return generateProceduralTexture(name, size); }).share()).first;
    return it->second;
  }
};

MadeTextures& madeTextures() {
  static MadeTextures textures;
  return textures;
}

}  // namespace

// A texture nobody has started is generated inside get() on the calling thread; one already on a
// worker is waited for.
const std::vector<uint8_t>& proceduralTexturePixels(const std::string& name, int size) {
  // The shared state outlives this copy of the future: the table keeps it for the whole run.
  return madeTextures().find(name, size, std::launch::deferred).get();
}

void prepareProceduralTextures(int size) {
  // Dropping the returned future does not block here, because the table still holds the shared
  // state. The last reference to a running std::async task would wait for it.
  for (const std::string& name : proceduralTextureNames())
    if (name != "white") madeTextures().find(name, size, std::launch::async);
}

}  // namespace platform
