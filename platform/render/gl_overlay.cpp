// The GL renderer's last steps: scaling the frame to the screen image, the 2D overlay (rectangles
// and text from baked font atlases) and showing the result.
#include <algorithm>
#include <cmath>

#include "platform/render/font.h"
#include "platform/render/gl_renderer.h"

namespace platform {

namespace {

// A run of consecutive quads that share a texture and a sampling mode, drawn with one call.
struct OverlayBatch {
  GLuint texture = 0;
  bool alphaOnly = false;
  std::vector<float> verts;  // x, y, (z unused = 0), u, v, r, g, b, a
};

// Two triangles, corners 0-1-2 and 0-2-3, written out as six vertices of nine floats each.
void pushQuad(std::vector<float>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const Color& c) {
  const float q[6][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1},
                         {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
  for (auto& p : q) out.insert(out.end(), {p[0], p[1], 0.0f, p[2], p[3], c.r, c.g, c.b, c.a});
}

// A rectangle's quad, turned about its pivot where it is.
void pushRect(std::vector<float>& out, const DrawRect& r, float u0, float v0, float u1, float v1) {
  if (r.angle == 0) {
    pushQuad(out, r.rect.x, r.rect.y, r.rect.x + r.rect.width, r.rect.y + r.rect.height, u0, v0, u1, v1, r.color);
    return;
  }
  // Corner i is paired with uv[i], so corners() has to list its points in the order of this table,
  // starting at the one that takes (u0, v0).
  const std::array<Vec2, 4> p = r.corners();
  const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  for (int i : {0, 1, 2, 0, 2, 3})
    out.insert(out.end(), {p[i].x, p[i].y, 0.0f, uv[i][0], uv[i][1], r.color.r, r.color.g, r.color.b, r.color.a});
}

// Left alignments are false both here and in horizontalRight(), which leaves x at the rectangle's
// left edge; upper alignments fall through the vertical tests likewise.
bool horizontalCenter(TextAlign a) {
  return a == TextAlign::UpperCenter || a == TextAlign::MiddleCenter || a == TextAlign::LowerCenter;
}
bool horizontalRight(TextAlign a) {
  return a == TextAlign::UpperRight || a == TextAlign::MiddleRight || a == TextAlign::LowerRight;
}
bool verticalMiddle(TextAlign a) {
  return a == TextAlign::MiddleLeft || a == TextAlign::MiddleCenter || a == TextAlign::MiddleRight;
}
bool verticalLower(TextAlign a) { return a == TextAlign::LowerLeft || a == TextAlign::LowerCenter || a == TextAlign::LowerRight; }

}  // namespace

// Collects all vertices on the CPU first, then issues the GL calls. The caller must have bound the
// target framebuffer and set its viewport.
void GlRenderer::drawOverlay(const std::vector<DrawList2D>& lists, int width, int height) {
  std::vector<OverlayBatch> batches;
  auto batchFor = [&](GLuint texture, bool alphaOnly) -> std::vector<float>& {
    // Only the last batch may grow. Joining an earlier batch with the same texture would save a
    // call but draw the quad beneath things that were listed before it.
    if (batches.empty() || batches.back().texture != texture || batches.back().alphaOnly != alphaOnly)
      batches.push_back({texture, alphaOnly, {}});
    // The reference is valid only until the next batchFor() call, which may reallocate the vector
    // of batches.
    return batches.back().verts;
  };
  Font* font = Font::ui();
  for (const DrawList2D& list : lists)
    for (const DrawCommand& cmd : list.commands()) {
      if (cmd.kind == DrawCommand::Kind::Rect) {
        const DrawRect& r = cmd.rect;
        // Phrased as a negation so that NaN sizes are skipped too.
        if (!(r.rect.width > 0 && r.rect.height > 0)) continue;
        if (r.image) {
          // Images hold their bottom row first; one not drawn yet shows nothing.
          const RenderImage* img = r.image.get();
          if (img->isCreated() && img->texture()) pushRect(batchFor(img->texture(), false), r, 0, 1, 1, 0);
          continue;
        }
        pushRect(batchFor(proceduralTexture(r.texture), false), r, 0, 0, 1, 1);
        continue;
      }
      const DrawText& t = cmd.text;
      // Without a font only the text is dropped; rectangles still draw. Infinite and NaN sizes are
      // stopped before lround().
      if (!font || t.text.empty() || !(t.fontSize > 0) || !std::isfinite(t.fontSize)) continue;
      // Layout uses the rounded size that the atlas is baked at, so 13.4 both measures and draws
      // as 13. The limits match those in Font::atlas().
      const int px = std::clamp(static_cast<int>(std::lround(t.fontSize)), 4, 256);
      const float size = static_cast<float>(px);
      const FontAtlas& atlas = font->atlas(px);
      auto& out = batchFor(fontTexture(atlas), true);
      auto lines = font->layout(t.text, size, t.wrap, t.rect.width);
      float lh = font->lineHeight(size);
      float total = lh * lines.size();
      float y = t.rect.y;
      // Two 18.5 px lines in a 100 px box start 31.5 px down. Text taller than the box gives a
      // negative shift and spills equally over both edges.
      if (verticalMiddle(t.align))
        y += (t.rect.height - total) * 0.5f;
      else if (verticalLower(t.align))
        y += t.rect.height - total;
      for (const TextLine& line : lines) {
        float x = t.rect.x;
        if (horizontalCenter(t.align))
          x += (t.rect.width - line.width) * 0.5f;
        else if (horizontalRight(t.align))
          x += t.rect.width - line.width;
        // Whole pixels keep the baked glyphs sharp.
        float penX = std::round(x), baseline = std::round(y + font->ascent(size));
        // Decodes as Font::width() does, so the pen's travel matches the line.width used for
        // alignment.
        for (size_t i = 0; i < line.text.size();) {
          uint32_t cp = nextCodepoint(line.text, i);
          const GlyphQuad& g = atlas.glyph(cp);
          // A blank glyph such as the space has no box to draw but still moves the pen.
          if (g.x1 > g.x0)
            pushQuad(out, penX + g.x0, baseline + g.y0, penX + g.x1, baseline + g.y1, g.u0, g.v0, g.u1, g.v1, t.color);
          penX += g.advance;
        }
        y += lh;
      }
    }
  if (batches.empty()) return;
  overlay_.use();
  glUniform2f(overlay_.loc("uScreen"), static_cast<float>(width), static_cast<float>(height));
  glUniform1i(overlay_.loc("uTex"), 0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE so that coverage builds up: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where
  // GL_SRC_ALPHA would leave 0.5.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  for (auto& b : batches) {
    // Text made only of blanks opens a batch without adding vertices.
    if (b.verts.empty()) continue;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glUniform1i(overlay_.loc("uAlphaOnly"), b.alphaOnly ? 1 : 0);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.verts.size() * sizeof(float)), b.verts.data(), GL_STREAM_DRAW);
    // Nine floats make a vertex, so one quad's 54 floats draw as 6 vertices. A change to the
    // vertex layout must change this divisor too.
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(b.verts.size() / 9));
    ++stats_.overlayDrawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

// Order matters: the frame is brought to screen size first, the overlay goes on top at that size
// so its text is not rescaled with the frame, and only then is the result copied to a window.
void GlRenderer::present(const std::vector<DrawList2D>& overlay) {
  DriverAllocations driver;
  context_->makeCurrent();
  int w = std::max(1, stats_.screenWidth), h = std::max(1, stats_.screenHeight);
  output_.setSize(w, h);
  if (!ensureImage(output_)) return;
  if (frame_.isCreated() && frame_.texture()) {
    if (frame_.width() == w && frame_.height() == h) {
      // Same size: a plain copy, which the driver does without drawing (no shader to run).
      glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_.framebuffer());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, output_.framebuffer());
      // The scissor test also clips blits, so a leftover rectangle would cut the copy.
      glDisable(GL_SCISSOR_TEST);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
      copyImage(frame_, output_);
    }
  }
  // Binds both the read and the draw target again, since the blit above leaves them on different
  // framebuffers.
  glBindFramebuffer(GL_FRAMEBUFFER, output_.framebuffer());
  glViewport(0, 0, w, h);
  drawOverlay(overlay, w, h);
  // Offscreen there is nothing to show, and the finished image simply stays in output_.
  if (context_->windowed()) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output_.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int dw = 0, dh = 0;
    context_->drawableSize(dw, dh);
    // The window's pixel size can differ from the screen image, so this blit stretches with linear
    // filtering.
    glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    context_->swap();
  }
}

}  // namespace platform
