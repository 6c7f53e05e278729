/*
 * Tests the widgets' own rules and their drawn result, without pointer input. The first tests call
 * click, setValue and setIsOn directly and count what the listeners see; the canvas tests check
 * the mapping between canvas and screen units. The painting tests set a screen size, step once and
 * then search the draw list, while the image tests draw through a painter of their own or use a
 * bare DrawRect. Positions have y growing downwards throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/render/draw_list.h"
#include "platform/ui/painter.h"
#include "platform/ui/widgets.h"
#include "support/ui_fixture.h"

using namespace platform;

namespace {

// click() returns whether the bindings ran. Three things can each stop it: the `interactable`
// flag, an inactive object and a disabled component.
TEST(UiButton, ClickRunsBindingsOnlyWhenUsable) {
  test::UiFixture f;
  Object& o = f.object("Play");
  auto& b = o.addComponent<Button>();
  int clicks = 0;
  b.onClick.addListener([&] { ++clicks; });

  EXPECT_TRUE(b.click());
  EXPECT_EQ(clicks, 1);

  b.interactable = false;
  EXPECT_FALSE(b.click());
  EXPECT_EQ(clicks, 1);

  // Each blocker is undone before the next is set, so every refusal has a single cause.
  b.interactable = true;
  o.setActive(false);
  EXPECT_FALSE(b.click());
  o.setActive(true);
  b.setEnabled(false);
  EXPECT_FALSE(b.click());
  EXPECT_EQ(clicks, 1);
}

// One call of setValue: the range, the value held before it, the value passed in, what must be
// read back and whether the event must fire.
struct SliderCase {
  float min, max, start, set, expected;
  bool fires;
};

TEST(UiSlider, ValueStaysInRangeAndFiresOnChange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // In the reversed case the ends are 10 and 0, so setting 20 stops at 10, the larger end,
  // whichever field holds it. Infinity is clamped like any large number, but NaN leaves the old
  // value alone.
  const SliderCase cases[] = {
      {0, 100, 50, 30, 30, true},                                // inside
      {0, 100, 50, -7, 0, true},                                 // below the range: the minimum
      {0, 100, 50, 250, 100, true},                              // above: the maximum
      {0, 100, 100, 250, 100, false},                            // already full: no change, no event
      {0, 100, 50, nan, 50, false},                              // NaN is ignored
      {0, 100, 50, -inf, 0, true},    {10, 0, 5, 20, 10, true},  // reversed ends still bound the value
  };
  for (const auto& c : cases) {
    test::UiFixture f;
    auto& s = f.object("Bar").addComponent<Slider>();
    s.minValue = c.min;
    s.maxValue = c.max;
    // Set before the listener is added, so the move to the starting value is not counted.
    s.setValue(c.start);
    int fired = 0;
    double got = -1;
    s.onValueChanged.addListener([&] { ++fired; });
    s.setValue(c.set);
    got = s.value();
    EXPECT_FLOAT_EQ(got, c.expected) << c.min << ".." << c.max << " set " << c.set;
    EXPECT_EQ(fired, c.fires ? 1 : 0) << c.min << ".." << c.max << " set " << c.set;
  }
}

TEST(UiSlider, AuthoredValueOutsideRangeReadsClamped) {
  Slider s;
  s.minValue = 0;
  s.maxValue = 20;
  // Written straight to the field, past the clamping in setValue, so the range has to be applied
  // on reading: 35 in 0..20 reads as 20, or 1 when normalized. A stored NaN reads as 0, the
  // minimum here.
  s.value_ = 35;
  EXPECT_FLOAT_EQ(s.value(), 20);
  EXPECT_FLOAT_EQ(s.normalizedValue(), 1);
  s.value_ = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(s.value(), 0);
}

TEST(UiDropdown, SetValueClampsAndFiresOnlyOnChange) {
  test::UiFixture f;
  auto& d = f.object("Quality").addComponent<Dropdown>();
  d.options = {"Low", "Medium", "High", "Ultra"};
  std::vector<double> seen;
  d.onValueChanged.addListener([&] { seen.push_back(d.value()); });

  d.setValue(2);
  d.setValue(2);   // same value: nothing
  d.setValue(9);   // past the end: the last entry
  d.setValue(-3);  // before the start: the first
  // Four calls give three events: 9 is cut to index 3 and -3 to index 0, and the listener already
  // sees the new value each time.
  EXPECT_EQ(seen, (std::vector<double>{2, 3, 0}));
  EXPECT_EQ(d.captionText(), "Low");

  d.clearOptions();
  d.setValue(1);  // no options: nothing happens
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(d.captionText(), "");
  d.addOptions({"A", "B"});
  d.setValue(1);
  EXPECT_EQ(d.captionText(), "B");
}

TEST(UiDropdown, BindingsReceiveTheNewIndex) {
  // An authored binding without an argument gets the index (what SetQuality-style handlers take).
  test::UiFixture f;
  Object& o = f.object("Settings");
  auto& d = o.addComponent<Dropdown>();
  d.options = {"a", "b", "c"};
  auto& target = f.object("Target").addComponent<Slider>();
  // The range must reach past the index sent, or clamping would hide which number arrived.
  target.maxValue = 10;
  // Names the target object, the component on it and the method to call; the empty last field is
  // the missing argument that the index fills.
  d.onValueChanged.bindings.push_back({Ref<Object>(target.gameObject()), "Slider", "SetValue", {}});
  d.setValue(2);
  EXPECT_FLOAT_EQ(target.value(), 2);
}

TEST(UiToggle, SetIsOnFiresOncePerChange) {
  test::UiFixture f;
  auto& t = f.object("Auto").addComponent<Toggle>();
  int fired = 0;
  t.onValueChanged.addListener([&] { ++fired; });
  t.setIsOn(true);
  t.setIsOn(true);
  EXPECT_TRUE(t.isOn());
  EXPECT_TRUE(t.click());
  EXPECT_FALSE(t.isOn());
  // Off to on and on to off are the two changes; the repeated setIsOn(true) adds none.
  EXPECT_EQ(fired, 2);
  t.interactable = false;
  EXPECT_FALSE(t.click());
  EXPECT_FALSE(t.isOn());
}

// A screen size with the scale and the top left corner, in screen pixels, that the canvas must get
// on it.
struct CanvasCase {
  Vec2 screen;
  float scale;
  Vec2 origin;
};

TEST(UiCanvas, ScalesReferenceResolutionToFitAndCentres) {
  // The smaller of the two axis ratios is the scale, and the space left over is halved. For
  // 1280x1024 that is min(1, 1.42) = 1 and (1024 - 720) / 2 = 152; for 2560x720 it is 1 and (2560
  // - 1280) / 2 = 640.
  const CanvasCase cases[] = {
      {{1280, 720}, 1, {0, 0}},    {{1920, 1080}, 1.5f, {0, 0}},
      {{1280, 1024}, 1, {0, 152}},  // taller screen: bars above and below
      {{2560, 720}, 1, {640, 0}},   // wider screen: bars left and right
      {{0, 0}, 1, {0, 0}},          // no screen yet: identity, no division by zero
  };
  for (const auto& c : cases) {
    Canvas canvas;
    EXPECT_FLOAT_EQ(canvas.scaleFor(c.screen), c.scale) << c.screen.x << "x" << c.screen.y;
    EXPECT_EQ(canvas.originFor(c.screen), c.origin) << c.screen.x << "x" << c.screen.y;
    Vec2 p{100, 200};
    // Mapping there and back must return the same point, so toScreen and toCanvas have to use the
    // same scale and origin. On 1280x1024, (100, 200) goes to (100, 352) and back.
    Rect r = canvas.toScreen({p.x, p.y, 10, 10}, c.screen);
    Vec2 back = canvas.toCanvas({r.x, r.y}, c.screen);
    EXPECT_NEAR(back.x, p.x, 1e-3);
    EXPECT_NEAR(back.y, p.y, 1e-3);
  }
}

TEST(UiWidget, ObjectScaleStretchesTheRectangleFromItsCorner) {
  test::UiFixture f;
  Object& canvasObject = f.object("Canvas");
  canvasObject.addComponent<Canvas>();
  Object& bar = f.object("Boost", &canvasObject);
  auto& image = bar.addComponent<Image>();
  image.rect = {100, 50, 200, 20};
  bar.transform().setLocalScale({0.5f, 1, 1});
  EXPECT_EQ(image.screenRect({1280, 720}), (Rect{100, 50, 100, 20}));
  // The object's scale acts on the size only, the canvas scale on everything: x is 100 * 1.5 =
  // 150, and the width is 200 * 0.5 * 1.5 = 150.
  EXPECT_EQ(image.screenRect({1920, 1080}), (Rect{150, 75, 150, 30}));
}

TEST(UiPainting, CanvasWidgetsReachTheDrawList) {
  test::UiFixture f;
  Object& canvasObject = f.object("Canvas");
  canvasObject.addComponent<Canvas>();
  auto& text = f.object("Score", &canvasObject).addComponent<Text>();
  text.rect = {10, 10, 300, 40};
  text.text = "Count; 3";
  text.fontSize = 30;
  auto& hidden = f.object("Hidden", &canvasObject).addComponent<Text>();
  hidden.text = "not drawn";
  hidden.setEnabled(false);
  // Set before the step, because the draw list is read back with the 1.5 scale already applied.
  f.ui->setScreenSize({1920, 1080});
  f.t.step();
  std::vector<std::string> texts;
  for (const DrawCommand& c : f.ui->drawList().commands())
    if (c.kind == DrawCommand::Kind::Text) {
      texts.push_back(c.text.text);
      EXPECT_FLOAT_EQ(c.text.fontSize, 45);  // 30 canvas units at 1.5x
      EXPECT_EQ(c.text.rect, (Rect{15, 15, 450, 60}));
    }
  // Comparing the whole list also proves that the disabled text was left out.
  EXPECT_EQ(texts, (std::vector<std::string>{"Count; 3"}));
}

// WCAG contrast between two opaque colours.
double contrast(Color a, Color b) {
  auto lum = [](Color c) {
    // Undoes the sRGB curve, since luminance has to be summed from linear light; dark values use
    // the straight part of the curve.
    auto ch = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * ch(c.r) + 0.7152 * ch(c.g) + 0.0722 * ch(c.b);
  };
  double la = lum(a), lb = lum(b);
  // Taking the lighter one on top makes the argument order irrelevant. White and black give 1.05 /
  // 0.05 = 21, equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Blends `top` by its alpha and returns an opaque colour, so `below` must be opaque too. White at
// alpha 0.5 over black gives 0.5 in each channel.
Color over(Color top, Color below) {
  auto mix = [&](float t, float b) { return t * top.a + b * (1 - top.a); };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), 1};
}

TEST(UiPainting, ASwitchedOffButtonsLabelReadsOverDarkAndLightBackdrops) {
  // A locked level card: the button sits on a dark card, the menus also put buttons over sky.
  for (bool interactable : {true, false}) {
    test::UiFixture f;
    Object& canvasObject = f.object("Canvas");
    canvasObject.addComponent<Canvas>();
    auto& b = f.object("Level", &canvasObject).addComponent<Button>();
    b.rect = {10, 10, 200, 100};
    b.label = "2  Hill Road";
    b.interactable = interactable;
    f.ui->setScreenSize({1280, 720});
    f.t.step();
    Color face{}, ink{};
    for (const DrawCommand& c : f.ui->drawList().commands()) {
      // At 1280x720 the canvas scale is 1, so the face can be found by the rectangle given to the
      // button.
      if (c.kind == DrawCommand::Kind::Rect && c.rect.rect == Rect{10, 10, 200, 100}) face = c.rect.color;
      if (c.kind == DrawCommand::Kind::Text && c.text.text == "2  Hill Road") ink = c.text.color;
    }
    for (Color backdrop : {Color{0.08f, 0.1f, 0.16f, 1}, Color{0.55f, 0.7f, 0.9f, 1}}) {
      // Face first, then ink on the result: either may be translucent, so the colours seen depend
      // on the backdrop. 4.5 is the WCAG AA minimum for normal text.
      Color shownFace = over(face, backdrop);
      EXPECT_GE(contrast(over(ink, shownFace), shownFace), 4.5)
          << (interactable ? "usable" : "switched off") << " over " << backdrop.r << ", " << backdrop.g << ", " << backdrop.b;
    }
  }
}

}  // namespace

namespace {

// A label wider than its button is drawn smaller so that it stays inside; one that fits keeps its size.
TEST(UiPainting, ButtonLabelsShrinkToFitTheirButton) {
  test::UiFixture f;
  Object& canvasObject = f.object("Canvas");
  canvasObject.addComponent<Canvas>();
  auto& fits = f.object("Short", &canvasObject).addComponent<Button>();
  fits.rect = {0, 0, 200, 40};
  fits.label = "Back";
  auto& wide = f.object("Long", &canvasObject).addComponent<Button>();
  wide.rect = {0, 50, 200, 40};
  wide.label = "Back / RS click / D-pad right";
  f.ui->setScreenSize({1280, 720});
  f.t.step();
  for (const DrawCommand& c : f.ui->drawList().commands()) {
    if (c.kind != DrawCommand::Kind::Text) continue;
    // Measured at the size actually drawn, so this is the width on screen; the scale is 1 and it
    // compares directly with the button's 200.
    float width = measureText(c.text.text, c.text.fontSize).x;
    if (c.text.text == "Back") { EXPECT_FLOAT_EQ(c.text.fontSize, 24); }
    if (c.text.text == wide.label) {
      EXPECT_LT(c.text.fontSize, 24);
      // The limit comes to 189, less than the button's width, so the label must also leave room at
      // its sides.
      EXPECT_LE(width, 200 - 12 + 1);
    }
  }
}

}  // namespace

// A dial's needle: an image turned with its object about a pivot at its foot.
TEST(UiImage, TurnsWithItsObjectAboutItsPivot) {
  test::UiFixture f;
  Object& o = f.object("Needle");
  auto& needle = o.addComponent<Image>();
  needle.rect = {100, 100, 10, 50};
  // Fractions of the rectangle: halfway across and all the way down, which is the point (105,
  // 150).
  needle.pivot = {0.5f, 1};
  DrawList2D out;
  UiPainter painter(out, {1280, 720});
  needle.draw(painter, false);
  // Must stop the test on failure, because the next line indexes the list.
  ASSERT_EQ(out.commands().size(), 1u);
  EXPECT_EQ(out.commands()[0].rect.angle, 0) << "unturned, a plain rectangle";

  o.transform().setLocalRotation(Quat::euler(0, 0, -90));  // clockwise: the needle points right
  // Adds to the same list, so the turned needle is command 1.
  needle.draw(painter, false);
  const DrawRect& r = out.commands()[1].rect;
  EXPECT_NEAR(r.angle, -90, 1e-3f);
  const Rect s = painter.toScreen(needle.rect);
  const Vec2 foot{s.x + s.width * 0.5f, s.y + s.height};
  // Corners run clockwise from the top left as they were before turning, so 0 and 1 are the top
  // edge and 2 and 3 the bottom edge.
  const std::array<Vec2, 4> c = r.corners();
  // The tip (top edge) swings to the right of the foot, level with it; the foot stays put.
  const Vec2 tip{(c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2};
  const Vec2 base{(c[2].x + c[3].x) / 2, (c[2].y + c[3].y) / 2};
  EXPECT_NEAR(base.x, foot.x, 1e-3f);
  EXPECT_NEAR(base.y, foot.y, 1e-3f);
  // The needle's length becomes its reach to the right: in canvas units the tip moves from (105,
  // 100) to (155, 150).
  EXPECT_NEAR(tip.x, foot.x + s.height, 1e-3f);
  EXPECT_NEAR(tip.y, foot.y, 1e-3f);
}

TEST(UiImage, AnticlockwiseOnScreenIsUpForAPointRightOfThePivot) {
  DrawRect r;
  r.rect = {0, 0, 2, 2};
  r.angle = 90;
  // With y downwards, a quarter turn takes an offset (x, y) from the centre to (y, -x): the top
  // right corner's (1, -1) becomes (-1, -1), which is the point (0, 0).
  const std::array<Vec2, 4> c = r.corners();  // about the centre (1, 1)
  EXPECT_NEAR(c[1].x, 0, 1e-5f) << "top right goes to top left";
  EXPECT_NEAR(c[1].y, 0, 1e-5f);
  EXPECT_NEAR(c[2].x, 2, 1e-5f) << "bottom right goes to top right";
  EXPECT_NEAR(c[2].y, 0, 1e-5f);
}
