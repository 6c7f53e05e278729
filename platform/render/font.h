#pragma once
// The UI font (DejaVu Sans from the system fonts): metrics for measuring and laying out text, and
// glyph atlases baked once per pixel size for drawing.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/vector.h"
#include "platform/render/draw_list.h"

namespace platform {

struct GlyphQuad {
  float x0, y0, x1, y1;  // pixels, relative to the pen at the baseline (y down)
  float u0, v0, u1, v1;  // atlas texture coordinates, 0 .. 1
  float advance;         // px to the next pen position
};

// Glyphs of one pixel size in one alpha atlas; codepoints 32..255 (others draw as '?').
struct FontAtlas {
  int pixelSize = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> alpha;
  std::vector<GlyphQuad> glyphs;  // index: codepoint - 32
  const GlyphQuad& glyph(uint32_t codepoint) const;
  uint64_t id = 0;  // unique per atlas, for the renderer's texture cache
};

struct TextLine {
  std::string text;
  float width = 0;  // px
};

class Font {
 public:
  static constexpr const char* kPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The UI font, or null when the file is missing or unreadable (one error names the path).
  static Font* ui();
  static std::unique_ptr<Font> load(const std::string& path, std::string& error);

  float ascent(float size) const;  // pixels above the baseline
  float lineHeight(float size) const;
  float advance(uint32_t codepoint, float size) const;
  float width(std::string_view line, float size) const;
  // Splits at "\n" and, when wrapping, at spaces so no line is wider than maxWidth (where possible).
  std::vector<TextLine> layout(std::string_view text, float size, bool wrap, float maxWidth) const;
  const FontAtlas& atlas(int pixelSize);

  ~Font();

 private:
  Font() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::map<int, std::unique_ptr<FontAtlas>> atlases_;
};

// Decodes the next UTF-8 codepoint at `i` (advancing it); malformed bytes give U+FFFD.
uint32_t nextCodepoint(std::string_view s, size_t& i);

}  // namespace platform
