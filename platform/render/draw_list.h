#pragma once
// The 2D primitives the UI hands to the renderer each frame: filled rectangles and text runs, in
// pixels of the screen image with the origin at the top left. The UI lays text out with a
// TextMeasurer, which measures with the same font the renderer draws with (so it works headless).
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/lifetime.h"
#include "platform/math/vector.h"
#include "platform/render/render_image.h"

namespace platform {

// Where a text run sits inside its rectangle. Scene files name the values upperLeft .. lowerRight
// (registered next to the renderer's text drawing).
enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct DrawRect {
  Rect rect;
  Color color;
  std::string texture;           // a procedural texture name (checker, asphalt, ...); empty draws a flat colour
  Ref<const RenderImage> image;  // when set, this image (a camera's target) fills the rectangle instead
  float angle = 0;               // degrees, anticlockwise on screen, about the pivot (a dial's needle)
  Vec2 pivot{0.5f, 0.5f};        // the turning point as a share of the rectangle, from its top left

  // The corners on screen, turned: top left, top right, bottom right, bottom left.
  std::array<Vec2, 4> corners() const;
};

struct DrawText {
  Rect rect;
  std::string text;     // UTF-8; "\n" starts a new line
  float fontSize = 24;  // px
  Color color;
  TextAlign align = TextAlign::UpperLeft;
  bool wrap = false;  // break lines at spaces to fit the rectangle's width
};

struct DrawCommand {
  enum class Kind { Rect, Text } kind = Kind::Rect;
  DrawRect rect;
  DrawText text;
};

class DrawList2D {
 public:
  void rect(const Rect& r, const Color& color, std::string_view texture = {});
  void turnedRect(const Rect& r, const Color& color, std::string_view texture, float angle, Vec2 pivot);
  // A render image drawn upright (its first row is the bottom of the picture), tinted by colour.
  void image(const Rect& r, const RenderImage& image, const Color& color = {1, 1, 1, 1});
  void text(const Rect& r, std::string_view text, float fontSize, const Color& color, TextAlign align = TextAlign::UpperLeft,
            bool wrap = false);
  // Later commands draw over earlier ones.
  std::span<const DrawCommand> commands() const { return {commands_.data(), used_}; }
  bool empty() const { return used_ == 0; }
  // Keeps the commands' storage: a list refilled each frame with the same texts allocates nothing.
  void clear() { used_ = 0; }
  // Becomes a copy of `other`, in the storage this list already has.
  void copyFrom(const DrawList2D& other);

 private:
  DrawCommand& next();
  std::vector<DrawCommand> commands_;
  size_t used_ = 0;
};

// Size in pixels of a text run at a font size: width of the widest line, height of all lines.
using TextMeasurer = std::function<Vec2(std::string_view text, float fontSize)>;
// Measures with the game's UI font (DejaVu Sans); an estimate from the font size when the font is missing.
TextMeasurer textMeasurer();
Vec2 measureText(std::string_view text, float fontSize);
// Height of one line of text at a font size, in pixels.
float lineHeight(float fontSize);

// The 2D overlay of the current frame: the UI submits its lists after the GUI passes; the renderer
// draws them over the cameras' images, in submission order, and empties the queue every frame.
// Emptying the queue keeps the lists' storage for the next frame's submissions.
void submitDrawList(const DrawList2D& list);
std::vector<DrawList2D>& submittedDrawLists();
void clearSubmittedDrawLists();

}  // namespace platform
