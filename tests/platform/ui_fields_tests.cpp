/*
 * Checks how UI components are built from authored JSON fields. The tests go through one reader
 * that takes a type name and a JSON object and returns either a component or an error text. They
 * cover what a component holds when nothing is authored, what it holds when its fields are given,
 * and which values make the reader refuse it.
 */
#include <gtest/gtest.h>

#include "platform/ui/event_system.h"
#include "platform/ui/touch_controls.h"
#include "platform/ui/widgets.h"
#include "support/field_reading.h"

using namespace platform;
using Json = nlohmann::json;

namespace {

// Builds a component by its registered type name and returns it as T, which must be the class
// behind that name. The cast result takes over ownership from the base pointer. A refusal is
// reported with the reader's own message.
template <class T>
std::unique_ptr<T> read(const std::string& type, const Json& fields) {
  std::string error;
  auto c = test::readComponent(type, fields, error);
  EXPECT_TRUE(c) << type << ": " << error;
  return std::unique_ptr<T>(dynamic_cast<T*>(c.release()));
}

TEST(UiFields, DefaultsAsAuthoredDataExpects) {
  auto text = read<Text>("Text", Json::object());
  EXPECT_EQ(text->text, "");
  EXPECT_EQ(text->fontSize, 24);
  EXPECT_EQ(text->alignment, TextAlign::UpperLeft);
  auto slider = read<Slider>("Slider", Json::object());
  EXPECT_FLOAT_EQ(slider->minValue, 0);
  EXPECT_FLOAT_EQ(slider->maxValue, 1);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  EXPECT_TRUE(slider->interactable);
  EXPECT_TRUE(read<Button>("Button", Json::object())->interactable);
  EXPECT_FALSE(read<Toggle>("Toggle", Json::object())->isOn());
  EXPECT_EQ(read<Dropdown>("Dropdown", Json::object())->value(), 0);
  EXPECT_EQ(read<Canvas>("Canvas", Json::object())->referenceResolution, (Vec2{1280, 720}));
}

TEST(UiFields, EveryWidgetReadsItsAuthoredFields) {
  auto text = read<Text>(
      "Text",
      {{"text", "Time Left:"}, {"rect", {1, 2, 3, 4}}, {"fontSize", 30}, {"color", {1, 0, 0, 1}}, {"alignment", "middleCenter"}});
  EXPECT_EQ(text->text, "Time Left:");
  EXPECT_EQ(text->rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(text->alignment, TextAlign::MiddleCenter);
  // 40 lies outside the default range of 0 to 1, so the value is authored together with a maximum
  // of 100.
  auto slider = read<Slider>("Slider", {{"minValue", 0}, {"maxValue", 100}, {"value", 40}, {"interactable", false}});
  EXPECT_FLOAT_EQ(slider->value(), 40);
  auto image = read<Image>("Image", {{"rect", {0, 0, 8, 8}}, {"color", {0, 0, 1, 0.5}}, {"sprite", "checker"}});
  EXPECT_EQ(image->sprite, "checker");
  auto button = read<Button>("Button", {{"label", "Play"}, {"interactable", false}, {"onClick", Json::array()}});
  EXPECT_EQ(button->label, "Play");
  // The value is an index counted from 0, so 1 selects "b", and the caption must follow it.
  auto dropdown = read<Dropdown>("Dropdown", {{"options", {"a", "b"}}, {"value", 1}});
  EXPECT_EQ(dropdown->captionText(), "b");
  EXPECT_TRUE(read<Toggle>("Toggle", {{"label", "Sound"}, {"isOn", true}})->isOn());
  auto axis = read<TouchAxis>("TouchAxis", {{"rect", {0, 0, 1, 1}}, {"axis", "Vertical"}, {"value", -1}});
  EXPECT_EQ(axis->axis, "Vertical");
  EXPECT_EQ(read<TouchButton>("TouchButton", {{"button", "reset"}})->button, "reset");
  EXPECT_TRUE(read<EventSystem>("EventSystem", Json::object()));
}

TEST(UiFields, MalformedValuesAreRefused) {
  // Each case breaks one rule: an unknown alignment name, a fraction for a whole-number size, text
  // for a number, text where a list is expected, and a rect with three numbers instead of four.
  const std::pair<const char*, Json> bad[] = {
      {"Text", {{"alignment", "centre"}}}, {"Text", {{"fontSize", 12.5}}},    {"Slider", {{"value", "full"}}},
      {"Dropdown", {{"options", "a,b"}}},  {"Button", {{"rect", {1, 2, 3}}}},
  };
  for (const auto& [type, fields] : bad) {
    // Starts empty for each case, so the message checked below belongs to this refusal.
    std::string error;
    EXPECT_FALSE(test::readComponent(type, fields, error)) << type << " " << fields.dump();
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
