/*
 * Tests the immediate-mode GUI, whose controls are function calls made anew in each pass. A test
 * installs a drawing function, steps the engine and then reads the record of drawn controls, the
 * draw list or the values the calls returned. Input set before a step is seen by the pass in that
 * step. The skin is shared by the whole process, so a test that changes it must put it back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "platform/ui/gui.h"
#include "support/ui_fixture.h"

using namespace platform;

namespace {

// Runs a function in every GUI pass.
struct GuiDrawer : Component {
  std::function<void()> draw;
  void onGui() override {
    // The component is added before its function is assigned, and calling an empty std::function
    // throws.
    if (draw) draw();
  }
};

struct GuiScene : test::UiFixture {
  // Adds an object that calls fn in later steps. The tests' functions capture local variables by
  // reference, so those must stay alive for as long as the scene is stepped.
  GuiDrawer& drawer(std::function<void()> fn) {
    auto& d = object("Drawer").addComponent<GuiDrawer>();
    d.draw = std::move(fn);
    return d;
  }
  // Every measured text is 10 px per character and 20 px high, so positions are exact.
  GuiScene() {
    ui->setTextMeasurer([](std::string_view t, float) { return Vec2{10.0f * t.size(), 20}; });
  }
};

TEST(UiGui, LayoutRowPlacesButtonsSideBySide) {
  GuiScene s;
  std::vector<std::string> names = {"Low", "Medium", "High"};
  s.drawer([&] {
    GuiLayout::beginHorizontal();
    // Four spaces measure 40 px, so the label works as a spacer and the first button starts at 40
    // + 4 = 44.
    GuiLayout::label("    ");
    for (auto& n : names) GuiLayout::button(n);
    GuiLayout::endHorizontal();
    GuiLayout::label("below");
  });
  s.t.step();
  const auto& rec = s.ui->guiRecord();
  ASSERT_EQ(rec.size(), 5u);
  EXPECT_EQ(rec[0].kind, "label");
  EXPECT_EQ(rec[0].rect, (Rect{0, 0, 40, 20}));
  float x = 44;  // after the spacer and one gap
  for (size_t i = 0; i < names.size(); ++i) {
    const GuiRecordEntry& b = rec[1 + i];
    EXPECT_EQ(b.kind, "button");
    EXPECT_EQ(b.text, names[i]);
    // The buttons are 42, 72 and 52 px wide, which with gaps of 4 puts them at x = 44, 90 and 166.
    EXPECT_FLOAT_EQ(b.rect.x, x);
    EXPECT_FLOAT_EQ(b.rect.y, 0);
    EXPECT_FLOAT_EQ(b.rect.width, 10.0f * names[i].size() + 12);  // text plus padding
    x += b.rect.width + 4;
  }
  // The next item goes under the row (the row is as tall as its tallest item).
  EXPECT_EQ(rec[4].rect, (Rect{0, 30, 50, 20}));
}

TEST(UiGui, ColumnsAreasAndFlexibleSpace) {
  GuiScene s;
  s.drawer([&] {
    GuiLayout::beginArea({100, 50, 400, 300});
    GuiLayout::beginHorizontal();
    GuiLayout::label("ab");
    GuiLayout::flexibleSpace();
    GuiLayout::label("cd");
    GuiLayout::endHorizontal();
    GuiLayout::space(10);
    GuiLayout::beginVertical();
    GuiLayout::label("x");
    GuiLayout::label("y");
    GuiLayout::endVertical();
    GuiLayout::endArea();
  });
  s.t.step(2);  // flexible space settles on what the first frame measured
  const auto& rec = s.ui->guiRecord();
  ASSERT_EQ(rec.size(), 4u);
  EXPECT_EQ(rec[0].rect, (Rect{100, 50, 20, 20}));
  // The area ends at 100 + 400 = 500 and the label is 20 wide, hence 480.
  EXPECT_EQ(rec[1].rect, (Rect{480, 50, 20, 20}));  // pushed to the area's right edge
  EXPECT_EQ(rec[2].rect, (Rect{100, 84, 10, 20}));  // row 20 + gap 4 + space 10
  EXPECT_EQ(rec[3].rect, (Rect{100, 108, 10, 20}));
}

TEST(UiGui, UnbalancedGroupsDoNotBreakThePass) {
  GuiScene s;
  s.drawer([&] {
    GuiLayout::endHorizontal();  // nothing open
    GuiLayout::endArea();
    GuiLayout::beginHorizontal();
    GuiLayout::beginArea({0, 0, 10, 10});  // left open at the end of the pass
    GuiLayout::label("a");
  });
  // Several passes, because a group left open in one must not shift or swallow the controls of the
  // next. The record holds just the last pass, so one label is expected and not three.
  s.t.step(3);
  EXPECT_EQ(s.ui->guiRecord().size(), 1u);
}

TEST(UiGui, ButtonReportsItsClickInThePass) {
  GuiScene s;
  std::vector<bool> results;
  s.drawer([&] { results.push_back(Gui::button({10, 10, 100, 30}, "Go")); });
  s.t.step();
  s.input->setMousePosition({50, 20});
  s.input->setMouseButton(0, true);
  s.t.step();
  s.input->setMouseButton(0, false);
  s.t.step();
  s.t.step();
  // One result per step: before the press, on the press, on the release, and after it. The click
  // is reported once, on the release.
  EXPECT_EQ(results, (std::vector<bool>{false, false, true, false}));
}

// Leaves open which of the two wins; the rule is that a single click is never counted twice.
TEST(UiGui, OnlyOneOfOverlappingButtonsTakesAClick) {
  GuiScene s;
  int first = 0, second = 0;
  s.drawer([&] {
    first += Gui::button({0, 0, 100, 100}, "a");
    second += Gui::button({0, 0, 100, 100}, "b");
  });
  s.click({50, 50});
  EXPECT_EQ(first + second, 1);
}

TEST(UiGui, CanvasButtonsKeepTheirClicksFromTheGui) {
  GuiScene s;
  Object& canvas = s.object("Canvas");
  canvas.addComponent<Canvas>();
  auto& b = s.object("Play", &canvas).addComponent<Button>();
  b.rect = {0, 0, 200, 200};
  int canvasClicks = 0, guiClicks = 0;
  b.onClick.addListener([&] { ++canvasClicks; });
  s.drawer([&] { guiClicks += Gui::button({0, 0, 100, 100}, "gui"); });
  // The point lies inside both buttons, so the GUI one would react if the canvas didn't take the
  // click first.
  s.click({50, 50});
  EXPECT_EQ(canvasClicks, 1);
  EXPECT_EQ(guiClicks, 0);
}

TEST(UiGui, ToggleFlipsWhenClicked) {
  GuiScene s;
  bool automatic = true;
  // The toggle keeps no state of its own: it returns the new value and the caller passes that in
  // again on the next pass.
  s.drawer([&] { automatic = GuiLayout::toggle(automatic, "Automatic Transmission"); });
  // A first pass is needed before the click, since the layout decides the rectangle and the record
  // is where the test finds it.
  s.t.step();
  Rect r = s.ui->guiRecord().at(0).rect;
  EXPECT_EQ(s.ui->guiRecord()[0].value, std::optional<bool>(true));
  s.click({r.x + 5, r.y + 5});
  EXPECT_FALSE(automatic);
  EXPECT_EQ(s.ui->guiRecord()[0].value, std::optional<bool>(false));
}

TEST(UiGui, StylesAndSkinReachTheDrawList) {
  GuiScene s;
  // Covers a usable size, zero, a negative one and both ends of int. The label has its own style
  // with size 43, which the skin must not affect.
  const int sizes[] = {30, 0, -5, INT_MIN, INT_MAX};
  for (int size : sizes) {
    Gui::skin().button.fontSize = size;
    GuiStyle style;
    style.alignment = TextAlign::LowerRight;
    style.fontSize = 43;
    style.normal.textColor = Color{0, 0, 0.5f, 1};
    auto& d = s.drawer([&] {
      Gui::label({0, 0, 1280, 720}, "60 fps", &style);
      Gui::button({0, 0, 50, 20}, "b");
    });
    s.t.step();
    std::vector<DrawText> texts;
    for (const DrawCommand& c : s.ui->drawList().commands())
      if (c.kind == DrawCommand::Kind::Text) texts.push_back(c.text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].align, TextAlign::LowerRight);
    EXPECT_FLOAT_EQ(texts[0].fontSize, 43);
    EXPECT_EQ(texts[0].color, (Color{0, 0, 0.5f, 1}));
    // Zero and negative sizes fall back to the default and large ones stop at 4096, so INT_MAX
    // gives 4096.
    float expected = size > 0 ? std::min(size, 4096) : GuiStyle::kDefaultFontSize;
    EXPECT_FLOAT_EQ(texts[1].fontSize, expected) << size;
    // The drawer refers to the style declared in this loop, so it must be gone before the
    // iteration ends. Left alive, it would also add its two texts to the next count.
    s.t.engine.destroy(d.gameObject());
    s.t.step();
  }
  // Restores the default skin for tests that run later in the same process.
  Gui::skin() = GuiSkin{};
}

// No pass is running here, so buttons report no click and the toggle hands back the value it was
// given.
TEST(UiGui, CallsOutsideAPassDoNothing) {
  EXPECT_FALSE(Gui::button({0, 0, 10, 10}, "x"));
  EXPECT_TRUE(Gui::toggle({0, 0, 10, 10}, true, "x"));
  EXPECT_FALSE(GuiLayout::button("x"));
  GuiLayout::beginHorizontal();
  GuiLayout::endHorizontal();
  Gui::label({0, 0, 10, 10}, "x");
}

}  // namespace
