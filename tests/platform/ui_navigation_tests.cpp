/*
 * Tests moving the UI selection with keys and gamepad, and pressing the selected widget. Most
 * tests use a grid of four buttons with click counters and an event system that starts on the
 * first. Input is set, the engine is stepped, and the test then reads the selected object, a click
 * count or a widget's value. Navigation depends on the widgets' rectangles, so the expected names
 * follow from the coordinates.
 */
#include <gtest/gtest.h>

#include "platform/ui/event_system.h"
#include "platform/ui/widgets.h"
#include "support/ui_fixture.h"

using namespace platform;

namespace {

// A 2x2 grid of buttons and an event system:
//   A B
//   C D
struct Grid : test::UiFixture {
  Grid() {
    Object& canvas = object("Canvas");
    canvas.addComponent<Canvas>();
    const char* names[] = {"A", "B", "C", "D"};
    const Rect rects[] = {{100, 100, 200, 50}, {400, 100, 200, 50}, {100, 300, 200, 50}, {400, 300, 200, 50}};
    for (int i = 0; i < 4; ++i) {
      buttons[i] = &object(names[i], &canvas).addComponent<Button>();
      buttons[i]->rect = rects[i];
      // The index is captured by value because the loop variable is gone by the time of a click.
      // The listener also keeps the fixture's address, so a Grid must stay where it was built.
      buttons[i]->onClick.addListener([this, i] { ++clicks[i]; });
    }
    events = &object("EventSystem").addComponent<EventSystem>();
    // Set before the first step, which is what turns it into the actual selection.
    events->firstSelected = Ref<Object>(buttons[0]->gameObject());
    t.step();
  }
  std::string selectedName() const { return events->selected() ? events->selected()->name() : "(none)"; }

  Button* buttons[4]{};
  int clicks[4]{};
  EventSystem* events = nullptr;
};

TEST(UiNavigation, FirstSelectedStartsTheSelection) {
  Grid g;
  EXPECT_EQ(EventSystem::current(), g.events);
  EXPECT_EQ(g.selectedName(), "A");
}

TEST(UiNavigation, ArrowsMoveToTheNearestWidgetInThatDirection) {
  struct Step {
    KeyCode key;
    const char* expected;
  };
  // The steps build on one another: each starts from where the last one ended. B stays selected on
  // the second Right, and A on the second Up, because the selection doesn't wrap around.
  const Step steps[] = {
      {KeyCode::RightArrow, "B"}, {KeyCode::RightArrow, "B"},  // nothing further right: stays
      {KeyCode::DownArrow, "D"},  {KeyCode::LeftArrow, "C"},  {KeyCode::UpArrow, "A"}, {KeyCode::UpArrow, "A"},
  };
  Grid g;
  for (const Step& s : steps) {
    g.tapKey(s.key);
    EXPECT_EQ(g.selectedName(), s.expected);
  }
}

// The Settings screen's shape: a dropdown on the right, buttons far off on the left level with it,
// and a link button close by but diagonally below. Left goes across, Down to the link.
TEST(UiNavigation, ArrowsPreferWidgetsLevelWithTheSelectionOverCloseDiagonalOnes) {
  test::UiFixture f;
  Object& canvas = f.object("Canvas");
  canvas.addComponent<Canvas>();
  auto add = [&](const char* name, Rect r) -> Object& {
    Object& o = f.object(name, &canvas);
    o.addComponent<Button>().rect = r;
    return o;
  };
  // Quality covers y 244 to 296. Controls (200 to 256) and Options (270 to 326) both overlap that
  // band, but the centre of Options is 28 px away from Quality's and that of Controls 42, so Left
  // goes to Options. Rate starts at 364, below the band, and is just a target for Down.
  Object& quality = add("Quality", {700, 244, 480, 52});
  add("Controls", {40, 200, 380, 56});
  add("Options", {40, 270, 380, 56});
  add("Rate", {700, 364, 234, 56});
  auto& events = f.object("EventSystem").addComponent<EventSystem>();
  events.firstSelected = Ref<Object>(quality);
  f.t.step();
  f.tapKey(KeyCode::LeftArrow);
  EXPECT_EQ(events.selected()->name(), "Options");
  f.tapKey(KeyCode::UpArrow);
  EXPECT_EQ(events.selected()->name(), "Controls");
  // Goes back to Quality by code, so that Down is tested from there and not from Controls.
  events.setSelectedGameObject(&quality);
  f.tapKey(KeyCode::DownArrow);
  EXPECT_EQ(events.selected()->name(), "Rate");
}

TEST(UiNavigation, SubmitPressesTheSelectedButton) {
  Grid g;
  // Moves away from A first, so the counts prove that Return follows the selection and not the
  // starting button.
  g.tapKey(KeyCode::RightArrow);
  g.tapKey(KeyCode::Return);
  EXPECT_EQ(g.clicks[1], 1);
  EXPECT_EQ(g.clicks[0], 0);
}

TEST(UiNavigation, GamepadStickAndButtonNavigateToo) {
  Grid g;
  // The stick is let go again after one step, so the push counts as a single move from A to C.
  g.input->setGamepadAxis(1, -1);  // stick down
  g.t.step();
  g.input->setGamepadAxis(1, 0);
  g.t.step();
  EXPECT_EQ(g.selectedName(), "C");
  g.input->setGamepadButton(0, true);  // "joystick button 0" submits
  g.t.step();
  g.input->setGamepadButton(0, false);
  g.t.step();
  EXPECT_EQ(g.clicks[2], 1);
}

TEST(UiNavigation, SkipsWidgetsThatCannotBeUsed) {
  Grid g;
  g.buttons[1]->interactable = false;
  // Hiding D matters too: it lies to the right of A, diagonally, and could otherwise be chosen
  // once B is out.
  g.buttons[3]->gameObject().setActive(false);
  g.tapKey(KeyCode::RightArrow);
  EXPECT_EQ(g.selectedName(), "A");  // B locked, D hidden: nothing to the right
  g.tapKey(KeyCode::DownArrow);
  EXPECT_EQ(g.selectedName(), "C");
}

TEST(UiNavigation, HeldDirectionRepeatsAfterADelay) {
  Grid g;
  // Puts the four buttons in one row, so a held Right has somewhere to go after B.
  g.buttons[0]->rect = {100, 100, 50, 50};
  g.buttons[1]->rect = {200, 100, 50, 50};
  g.buttons[2]->rect = {300, 100, 50, 50};
  g.buttons[3]->rect = {400, 100, 50, 50};
  g.input->setKey(KeyCode::RightArrow, true);
  g.t.step();
  EXPECT_EQ(g.selectedName(), "B");
  g.t.run(0.3);
  EXPECT_EQ(g.selectedName(), "B");  // still within the first delay
  g.t.run(0.3);
  // About 0.6 s have passed since the first move. Only leaving B is checked, not how far the
  // selection got, so the repeat rate can change without breaking this.
  EXPECT_NE(g.selectedName(), "B");  // repeating now
}

TEST(UiNavigation, SetSelectedGameObjectAndSubmitWithoutSelection) {
  Grid g;
  // Uses the capitalised spelling, while the next call uses the lower-case one; both must set the
  // selection.
  g.events->SetSelectedGameObject(&g.buttons[3]->gameObject());
  g.tapKey(KeyCode::Return);
  EXPECT_EQ(g.clicks[3], 1);
  g.events->setSelectedGameObject(nullptr);
  g.tapKey(KeyCode::Return);  // nothing selected: nothing pressed
  EXPECT_EQ(g.clicks[3], 1);
  g.t.engine.destroy(g.buttons[3]->gameObject());
  g.t.step();
  EXPECT_EQ(g.events->selectedWidget(), nullptr);
}

TEST(UiNavigation, ClickSelectsAndSubmitOpensDropdown) {
  Grid g;
  auto& d = g.object("Dropdown").addComponent<Dropdown>();
  d.rect = {800, 100, 200, 50};
  d.options = {"x", "y", "z"};
  int fired = 0;
  d.onValueChanged.addListener([&] { ++fired; });
  // A single click both selects the dropdown and opens its list.
  g.click({900, 120});
  EXPECT_EQ(g.selectedName(), "Dropdown");
  ASSERT_TRUE(d.expanded());
  // With the list open, Down moves from option 0 to 1 instead of to another widget. Return then
  // takes it, closes the list and reports the change once, and the dropdown stays selected.
  g.tapKey(KeyCode::DownArrow);  // moves the highlight inside the open list
  g.tapKey(KeyCode::Return);
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.value(), 1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(g.selectedName(), "Dropdown");
}

// Left and Right belong to the slider while it is selected: one tap adds 0.1 on the default range
// of 0 to 1. Up still navigates, and goes to C, whose centre at x = 200 is nearer to the slider's
// 250 than D's at 500.
TEST(UiNavigation, SliderTakesLeftAndRight) {
  Grid g;
  auto& s = g.object("Slider").addComponent<Slider>();
  s.rect = {100, 500, 300, 20};
  g.events->setSelectedGameObject(&s.gameObject());
  g.tapKey(KeyCode::RightArrow);
  EXPECT_NEAR(s.value(), 0.1f, 1e-5);
  EXPECT_EQ(g.selectedName(), "Slider");
  g.tapKey(KeyCode::UpArrow);
  EXPECT_EQ(g.selectedName(), "C");
}

}  // namespace
