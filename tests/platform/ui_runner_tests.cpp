/*
 * Checks the parts of the UI that a scripted run relies on: finding objects by path, injecting
 * events as JSON, and dumping widget state. Menu builds one small canvas that the tests share in
 * layout but not in state, since each makes its own. An event goes from JSON through the handler
 * found by name to the widget, whose listeners record the effect in Menu; the dump sections read
 * the widgets back by path.
 */
#include <gtest/gtest.h>

#include "platform/app/engine_setup.h"
#include "platform/core/object_path.h"
#include "platform/ui/widgets.h"
#include "support/ui_fixture.h"

using namespace platform;
using Json = nlohmann::json;

namespace {

// The listeners capture `this`, so a Menu must stay where it was built: a copy or a move would
// leave them writing to the old object.
struct Menu : test::UiFixture {
  Menu() {
    canvas = &object("Canvas");
    canvas->addComponent<Canvas>();
    Object& panel = object("Panel", canvas);
    play = &object("Play", &panel).addComponent<Button>();
    play->rect = {540, 300, 200, 60};
    play->onClick.addListener([this] { ++clicks; });
    locked = &object("Locked", &panel).addComponent<Button>();
    locked->interactable = false;
    // Counts into the same `clicks` as Play, so a click that got through to the locked button
    // would show up in the total.
    locked->onClick.addListener([this] { ++clicks; });
    quality = &object("Quality", canvas).addComponent<Dropdown>();
    quality->options = {"Fast", "Good", "Beautiful"};
    quality->onValueChanged.addListener([this] { changes.push_back(quality->value()); });
    auto& label = object("Title", canvas).addComponent<Text>();
    label.text = "Skidline";
    health = &object("Health", canvas).addComponent<Slider>();
    // The maximum goes first because setValue clamps to the range in force when it is called.
    health->maxValue = 20;
    health->setValue(13);
    lock = &object("Lock", canvas).addComponent<Image>();
    lock->setEnabled(false);
    sound = &object("Sound", canvas).addComponent<Toggle>();
  }
  bool event(const Json& e, std::string& error) {
    // The first key names the event. Json keeps object keys sorted, so the name must sort before
    // the other fields, as "select" does before "value"; `e` must be an object with at least one
    // key.
    const ScriptEventHandler* h = findScriptEvent(e.begin().key());
    // An unknown event gives false and leaves `error` as it was.
    return h && (*h)(t.engine, e, error);
  }
  Json section(const std::string& key) {
    // Stays null when no section has the key, so a missing section differs from one that is an
    // empty list.
    Json out;
    forEachDumpSection([&](const std::string& k, const auto& fn) {
      if (k == key) out = fn(t.engine);
    });
    return out;
  }

  Object* canvas;
  Button *play, *locked;
  Dropdown* quality;
  Slider* health;
  Image* lock;
  Toggle* sound;
  int clicks = 0;
  std::vector<int> changes;
};

TEST(UiObjectPath, NamesFromTheRootFindTheObject) {
  Menu m;
  EXPECT_EQ(objectPath(m.play->gameObject()), "Canvas/Panel/Play");
  EXPECT_EQ(findByPath(m.t.engine, "Canvas/Panel/Play"), &m.play->gameObject());
  m.play->gameObject().setActive(false);  // inactive objects are still found
  EXPECT_EQ(findByPath(m.t.engine, "Canvas/Panel/Play"), &m.play->gameObject());
  // "Play" exists but is not a root, "Canvas/Play" skips a level, and a stray slash at either end
  // also spoils the match.
  for (const char* missing : {"", "Play", "Canvas/Play", "Canvas/Panel/Play/", "Nope", "/Canvas"})
    EXPECT_EQ(findByPath(m.t.engine, missing), nullptr) << missing;
}

TEST(UiRunnerEvents, ClickRunsAButtonsBindings) {
  Menu m;
  std::string error;
  EXPECT_TRUE(m.event({{"click", "Canvas/Panel/Play"}}, error)) << error;
  EXPECT_EQ(m.clicks, 1);
  // A locked button still counts as a handled event; only its bindings are held back.
  EXPECT_TRUE(m.event({{"click", "Canvas/Panel/Locked"}}, error)) << error;
  EXPECT_EQ(m.clicks, 1);  // not interactable: nothing happens
  EXPECT_TRUE(m.event({{"click", "Canvas/Sound"}}, error));
  EXPECT_TRUE(m.sound->isOn());
}

TEST(UiRunnerEvents, SelectSetsADropdownAndFiresItsEvent) {
  Menu m;
  std::string error;
  EXPECT_TRUE(m.event({{"select", "Canvas/Quality"}, {"value", 2}}, error)) << error;
  EXPECT_EQ(m.quality->value(), 2);
  EXPECT_EQ(m.changes, (std::vector<int>{2}));
}

TEST(UiRunnerEvents, BadEventsNameTheProblem) {
  struct Case {
    Json event;
    const char* message;
  };
  // The last case is refused rather than clamped: three options allow 0 to 2, while a direct
  // setValue(3) would settle on the last entry.
  const Case cases[] = {
      {{{"click", "Canvas/Nope"}}, "no object at path 'Canvas/Nope'"},
      {{{"click", 3}}, "field 'click' must be an object path"},
      {{{"click", "Canvas/Title"}}, "object 'Title' has no button, toggle or dropdown"},
      {{{"select", "Canvas/Panel/Play"}, {"value", 1}}, "object 'Canvas/Panel/Play' has no dropdown"},
      {{{"select", "Canvas/Quality"}}, "field 'value' must be a whole number"},
      {{{"select", "Canvas/Quality"}, {"value", 1.5}}, "field 'value' must be a whole number"},
      {{{"select", "Canvas/Quality"}, {"value", 3}}, "field 'value': 3 is not an entry of 'Canvas/Quality' (3 options)"},
  };
  for (const Case& c : cases) {
    // A new Menu and error string for each case, so no message or recorded change carries over to
    // the next.
    Menu m;
    std::string error;
    EXPECT_FALSE(m.event(c.event, error)) << c.event.dump();
    EXPECT_EQ(error, c.message);
    EXPECT_TRUE(m.changes.empty());
  }
  Menu m;
  m.play->gameObject().setActive(false);
  std::string error;
  // Unlike a locked button, an inactive object makes the event fail.
  EXPECT_FALSE(m.event({{"click", "Canvas/Panel/Play"}}, error));
  EXPECT_EQ(error, "object 'Play' is not active");
  EXPECT_EQ(m.clicks, 0);
}

TEST(UiDump, SectionsListWidgetsByPath) {
  Menu m;
  m.t.step();
  EXPECT_EQ(m.section("texts"), (Json{{"Canvas/Title", "Skidline"}}));
  EXPECT_EQ(m.section("sliders"), (Json{{"Canvas/Health", 13.0}}));
  // A list made up of pairs that start with a string becomes a JSON object, so this compares path
  // to state. Here the state follows `interactable`.
  EXPECT_EQ(m.section("buttons"), (Json{{"Canvas/Panel/Play", true}, {"Canvas/Panel/Locked", false}}));
  EXPECT_EQ(m.section("dropdowns"), (Json{{"Canvas/Quality", 0}}));
  EXPECT_EQ(m.section("toggles"), (Json{{"Canvas/Sound", false}}));
  EXPECT_EQ(m.section("images"), (Json{{"Canvas/Lock", false}}));
  EXPECT_EQ(m.section("gui"), Json::array());
}

}  // namespace
