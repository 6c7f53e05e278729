/*
 * Text is measured from font units and drawn from baked bitmaps, and the two agree because both
 * scale by size / unitsPerEm and replace unsupported codepoints in the same way. load() parses the
 * font bytes with stb_truetype and caches the advances; ui() keeps one shared instance for the
 * process. layout() relies on width(), which decodes UTF-8 through nextCodepoint() and sums
 * advance(). atlas() bakes a pixel size on its first request and keeps it as long as the Font
 * lives.
 */
#include "platform/render/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

namespace platform {

struct Font::Impl {
  // stbtt_fontinfo points into these bytes, so they must outlive info and must not be reallocated
  // once the font is initialised.
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
  float unitsPerEm = 1;
  int advances[224] = {};  // font units, codepoints 32..255: text is measured every frame
};

// Defined here because deleting impl_ needs the complete Impl, which the header only declares.
Font::~Font() = default;

// The first byte is read unchecked, so callers must ensure i < s.size(). Each call consumes at
// least one byte, so decoding loops end even on malformed text.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = (c >= 0xF0 && c < 0xF8) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  // Keeps the payload bits of the lead byte. For E2 82 AC, extra is 2 and the mask 0x0F, so cp
  // goes 0x2, 0x82, 0x20AC.
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call starts at it: C3 41 gives U+FFFD, then
    // 'A'.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

std::unique_ptr<Font> Font::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Font file '" + path + "' is missing (install fonts-dejavu-core)";
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  f->impl_ = std::make_unique<Impl>();
  f->impl_->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto& d = f->impl_->data;
  // An empty file is turned away first, because the offset lookup reads the data's leading bytes.
  int offset = d.empty() ? -1 : stbtt_GetFontOffsetForIndex(d.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->impl_->info, d.data(), offset)) {
    error = "Font file '" + path + "' is not a readable TrueType font";
    return nullptr;
  }
  stbtt_GetFontVMetrics(&f->impl_->info, &f->impl_->ascent, &f->impl_->descent, &f->impl_->lineGap);
  // The scale for a one-pixel em is 1 / unitsPerEm, so inverting it recovers the em size: 1/2048
  // gives 2048.
  f->impl_->unitsPerEm = 1.0f / std::max(1e-9f, stbtt_ScaleForMappingEmToPixels(&f->impl_->info, 1.0f));
  for (int cp = 32; cp <= 255; ++cp) {
    int lsb = 0;
    stbtt_GetCodepointHMetrics(&f->impl_->info, cp, &f->impl_->advances[cp - 32], &lsb);
  }
  return f;
}

Font* Font::ui() {
  static std::unique_ptr<Font> font;
  static bool tried = false;
  // The flag tells a failed load from one not yet tried, so a missing font is neither reopened nor
  // logged again on later calls.
  if (!tried) {
    tried = true;
    std::string error;
    font = load(kPath, error);
    if (!font) Log::error(error);
  }
  return font.get();
}

float Font::ascent(float size) const { return impl_->ascent * size / impl_->unitsPerEm; }

// descent is negative below the baseline, so subtracting it adds height: (1900 + 480 + 0) units at
// 16 px and 2048 units per em give about 18.6 px.
float Font::lineHeight(float size) const { return (impl_->ascent - impl_->descent + impl_->lineGap) * size / impl_->unitsPerEm; }

float Font::advance(uint32_t cp, float size) const {
  if (cp < 32 || cp > 255) cp = '?';
  return impl_->advances[cp - 32] * size / impl_->unitsPerEm;
}

float Font::width(std::string_view line, float size) const {
  float w = 0;
  for (size_t i = 0; i < line.size();) w += advance(nextCodepoint(line, i), size);
  return w;
}

// Yields at least one line: empty text gives one empty line, and "a\n" gives "a" and an empty
// line.
std::vector<TextLine> Font::layout(std::string_view text, float size, bool wrap, float maxWidth) const {
  std::vector<TextLine> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view para = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!wrap || width(para, size) <= maxWidth) {
      lines.push_back({std::string(para), width(para, size)});
    } else {
      // Greedy: add words while they fit; a word wider than the line stands alone.
      std::string current;
      size_t p = 0;
      while (p <= para.size()) {
        size_t sp = para.find(' ', p);
        std::string_view word = para.substr(p, sp == std::string_view::npos ? std::string_view::npos : sp - p);
        std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
        // With room for "aa bb" only, "aa bb cc" is pushed as "aa bb" and "cc" starts the next
        // line; the space at the break is dropped.
        if (!current.empty() && width(candidate, size) > maxWidth) {
          lines.push_back({current, width(current, size)});
          current = std::string(word);
        } else {
          current = std::move(candidate);
        }
        if (sp == std::string_view::npos) break;
        p = sp + 1;
      }
      lines.push_back({current, width(current, size)});
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

const GlyphQuad& FontAtlas::glyph(uint32_t cp) const {
  if (cp < 32 || cp > 255) cp = '?';
  return glyphs[cp - 32];
}

const FontAtlas& Font::atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 4, 256);
  // Entries are never erased and each atlas has its own allocation, so returned references survive
  // later calls for other sizes.
  auto& slot = atlases_[pixelSize];
  if (slot) return *slot;
  static uint64_t nextId = 1;
  auto a = std::make_unique<FontAtlas>();
  a->pixelSize = pixelSize;
  a->id = nextId++;
  // Grow the atlas until all 224 glyphs fit.
  std::vector<stbtt_bakedchar> baked(224);
  // stb bakes by ascent-to-descent height; pick the height that gives this em size.
  float bakeHeight = static_cast<float>(pixelSize) * (impl_->ascent - impl_->descent) / impl_->unitsPerEm;
  for (int side = 128; side <= 4096; side *= 2) {
    a->width = side;
    a->height = side;
    a->alpha.assign(static_cast<size_t>(side) * side, 0);
    int r = stbtt_BakeFontBitmap(impl_->data.data(), 0, bakeHeight, a->alpha.data(), side, side, 32, 224, baked.data());
    if (r > 0) break;
  }
  a->glyphs.resize(224);
  for (int i = 0; i < 224; ++i) {
    const stbtt_bakedchar& b = baked[i];
    GlyphQuad& g = a->glyphs[i];
    g.x0 = b.xoff;
    g.y0 = b.yoff;
    g.x1 = b.xoff + (b.x1 - b.x0);
    g.y1 = b.yoff + (b.y1 - b.y0);
    g.u0 = static_cast<float>(b.x0) / a->width;
    g.v0 = static_cast<float>(b.y0) / a->height;
    g.u1 = static_cast<float>(b.x1) / a->width;
    g.v1 = static_cast<float>(b.y1) / a->height;
    g.advance = b.xadvance;
  }
  slot = std::move(a);
  return *slot;
}

}  // namespace platform
