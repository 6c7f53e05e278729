/*
 * Feeds simulated mouse and touch input to widgets on a canvas and checks which of them react.
 * Widgets are placed by rectangle in canvas units; input state is set first and time is stepped
 * after it, so that the UI sees the change. Results are read from listener counters, widget values
 * or, for the touch controls, VirtualInput. Where the order of press, move and release is the
 * point of a test, each of them gets its own step.
 */
#include <gtest/gtest.h>

#include "platform/input/virtual_input.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/widgets.h"
#include "support/ui_fixture.h"

using namespace platform;

namespace {

struct PointerScene : test::UiFixture {
  PointerScene() {
    canvas = &object("Canvas");
    canvas->addComponent<Canvas>();
  }
  // The listener keeps the raw pointer, so the counter must stay alive for as long as the button
  // can be clicked. Where rectangles overlap, the button made later lies on top, so the order of
  // calls decides which one gets the click.
  Button& button(const char* name, Rect r, int* clicks) {
    auto& b = object(name, canvas).addComponent<Button>();
    b.rect = r;
    b.onClick.addListener([clicks] { ++*clicks; });
    return b;
  }
  Object* canvas;
};

TEST(UiPointer, MouseClickOnButtonRunsBindings) {
  PointerScene s;
  int clicks = 0;
  s.button("Play", {540, 300, 200, 60}, &clicks);
  s.click({600, 320});
  EXPECT_EQ(clicks, 1);
  s.click({100, 100});  // outside
  EXPECT_EQ(clicks, 1);
}

TEST(UiPointer, ClickNeedsPressAndReleaseOverTheSameButton) {
  PointerScene s;
  int clicks = 0;
  s.button("Play", {540, 300, 200, 60}, &clicks);
  s.input->setMousePosition({600, 320});
  s.input->setMouseButton(0, true);
  s.t.step();
  EXPECT_EQ(clicks, 0);  // a click is a release
  s.input->setMousePosition({10, 10});
  // This step lets the UI see the held pointer off the button before the release arrives in a step
  // of its own.
  s.t.step();
  s.input->setMouseButton(0, false);
  s.t.step();
  EXPECT_EQ(clicks, 0);  // dragged off before letting go
}

TEST(UiPointer, NonInteractableButtonIgnoresClicks) {
  PointerScene s;
  int clicks = 0;
  s.button("Locked", {540, 300, 200, 60}, &clicks).interactable = false;
  s.click({600, 320});
  EXPECT_EQ(clicks, 0);
}

TEST(UiPointer, TopmostWidgetTakesTheClick) {
  PointerScene s;
  int below = 0, above = 0;
  s.button("Below", {500, 300, 300, 100}, &below);
  s.button("Above", {550, 320, 100, 40}, &above);
  s.click({600, 340});  // over both
  EXPECT_EQ(above, 1);
  EXPECT_EQ(below, 0);
  s.click({520, 310});  // only the lower one
  EXPECT_EQ(below, 1);
}

TEST(UiPointer, ClicksFollowTheCanvasScale) {
  PointerScene s;
  s.ui->setScreenSize({1920, 1080});
  int clicks = 0;
  s.button("Play", {540, 300, 200, 60}, &clicks);
  s.click({600, 320});  // inside in canvas units, outside once scaled by 1.5
  EXPECT_EQ(clicks, 0);
  // At scale 1.5 the button covers 810..1110 by 450..540 on screen, and (900, 480) maps back to
  // (600, 320) in canvas units.
  s.click({900, 480});
  EXPECT_EQ(clicks, 1);
}

TEST(UiPointer, TouchTapClicksLikeTheMouse) {
  PointerScene s;
  int clicks = 0;
  s.button("Play", {540, 300, 200, 60}, &clicks);
  s.input->touchBegin(3, {600, 320});
  s.t.step();
  s.input->touchEnd(3, {600, 320});
  s.t.step();
  EXPECT_EQ(clicks, 1);
}

TEST(UiPointer, DropdownOpensAndPicksAnEntry) {
  PointerScene s;
  auto& d = s.object("Quality", s.canvas).addComponent<Dropdown>();
  d.rect = {100, 100, 300, 40};
  d.options = {"Fast", "Good", "Beautiful"};
  int fired = 0;
  d.onValueChanged.addListener([&] { ++fired; });

  s.click({150, 120});
  ASSERT_TRUE(d.expanded());
  Rect item = d.itemRect(2);
  s.click({item.x + 10, item.y + 10});
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.value(), 2);
  EXPECT_EQ(fired, 1);

  // A press elsewhere closes an open list without choosing, and the press goes no further.
  int clicks = 0;
  // The press at (150, 420) lands inside this button, so if closing the list let the press
  // through, it would be counted here.
  s.button("Behind", {100, 400, 300, 40}, &clicks);
  s.click({150, 120});
  ASSERT_TRUE(d.expanded());
  s.click({150, 420});
  EXPECT_FALSE(d.expanded());
  EXPECT_EQ(d.value(), 2);
  EXPECT_EQ(clicks, 0);
}

TEST(UiPointer, OpenListCoversWidgetsBelowIt) {
  PointerScene s;
  auto& d = s.object("Quality", s.canvas).addComponent<Dropdown>();
  d.rect = {100, 100, 300, 40};
  d.options = {"Fast", "Good"};
  int clicks = 0;
  // The button is made after the dropdown, so plain stacking order would give it the click; an
  // open list has to win over that order.
  s.button("Under", {100, 140, 300, 40}, &clicks);  // where entry 0 opens
  s.click({150, 120});
  s.click({150, 160});
  EXPECT_EQ(clicks, 0);
  // The value was 0 before, so this only rules out another entry; the closed list and the zero
  // click count carry the test.
  EXPECT_EQ(d.value(), 0);
  EXPECT_FALSE(d.expanded());
}

TEST(UiPointer, SliderFollowsTheDrag) {
  PointerScene s;
  auto& slider = s.object("Volume", s.canvas).addComponent<Slider>();
  slider.rect = {100, 100, 200, 20};
  slider.maxValue = 100;
  s.input->setMousePosition({150, 110});
  s.input->setMouseButton(0, true);
  s.t.step();
  // (150 - 100) / 200 is a quarter of the bar, which gives 25 on a range up to 100.
  EXPECT_FLOAT_EQ(slider.value(), 25);
  // x = 400 would be 1.5 bar lengths along, so the value stops at the maximum. y = 300 is off the
  // bar too, which must not end the drag.
  s.input->setMousePosition({400, 300});  // past the end while held
  s.t.step();
  EXPECT_FLOAT_EQ(slider.value(), 100);
  s.input->setMouseButton(0, false);
  s.t.step();
  // Locked only after the release, so the click below is a fresh press. At the bar's left end it
  // would set the value to 0 if it were taken.
  slider.interactable = false;
  s.click({100, 110});
  EXPECT_FLOAT_EQ(slider.value(), 100);
}

TEST(UiTouchControls, TouchAxisFeedsVirtualInputWhileHeld) {
  PointerScene s;
  auto& right = s.object("Right", s.canvas).addComponent<TouchAxis>();
  right.rect = {1000, 500, 200, 200};
  right.axis = "Horizontal";
  right.value = 1;
  // Both controls drive one axis with opposite values, so a right control that stayed held would
  // spoil the -1 expected further down.
  auto& left = s.object("Left", s.canvas).addComponent<TouchAxis>();
  left.rect = {50, 500, 200, 200};
  left.axis = "Horizontal";
  left.value = -1;

  s.input->touchBegin(1, {1100, 600});
  s.t.run(1.0);
  EXPECT_TRUE(right.pressed());
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 1, 1e-3);
  s.input->touchMove(1, {640, 100});  // sliding off keeps the control held
  s.t.step();
  EXPECT_TRUE(right.pressed());
  s.input->touchEnd(1, {640, 100});
  s.t.run(1.0);
  EXPECT_FALSE(right.pressed());
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 0, 1e-3);

  s.input->touchBegin(2, {100, 600});
  s.t.run(1.0);
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), -1, 1e-3);
  // Hiding a held control releases its axis.
  left.gameObject().setActive(false);
  // Finger 2 is never lifted, so only the deactivation can bring the axis back to 0.
  s.t.run(1.0);
  EXPECT_NEAR(VirtualInput::getAxis("Horizontal"), 0, 1e-3);
}

TEST(UiTouchControls, TouchButtonHoldsVirtualButton) {
  PointerScene s;
  auto& reset = s.object("Reset", s.canvas).addComponent<TouchButton>();
  reset.rect = {0, 0, 100, 100};
  reset.button = "reset";
  s.t.step();
  EXPECT_FALSE(VirtualInput::getButton("reset"));
  // Virtual input latches at the start of a frame, so a press reads from the frame after it.
  s.input->touchBegin(0, {50, 50});
  s.t.step(2);
  EXPECT_TRUE(VirtualInput::getButton("reset"));
  s.input->touchEnd(0, {50, 50});
  s.t.step(2);
  EXPECT_FALSE(VirtualInput::getButton("reset"));
}

TEST(UiTouchControls, TouchHoldCallsItsPressAndReleaseBindings) {
  PointerScene s;
  auto& gas = s.object("Gas", s.canvas).addComponent<TouchHold>();
  gas.rect = {1000, 500, 200, 200};
  int presses = 0, releases = 0;
  gas.onPress.addListener([&] { ++presses; });
  gas.onRelease.addListener([&] { ++releases; });
  s.input->touchBegin(0, {1100, 600});
  s.t.step(2);
  EXPECT_EQ(presses, 1);  // held: pressed once, not every frame
  EXPECT_EQ(releases, 0);
  s.input->touchEnd(0, {1100, 600});
  s.t.step();
  EXPECT_EQ(releases, 1);
  // Hidden under a held finger, it lets go.
  s.input->touchBegin(1, {1100, 600});
  s.t.step();
  // No step comes before the checks, so the release binding has to run inside setActive itself.
  gas.gameObject().setActive(false);
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(releases, 2);
}

}  // namespace
