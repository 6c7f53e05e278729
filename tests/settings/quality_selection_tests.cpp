/*
 * Checks how the quality level is offered, changed and remembered. Quality draws a row of spacers
 * and buttons each frame, and a click on a button sets the level. SetQ sets it from code or from a
 * binding found by name, and Dropd ties a Dropdown to a stored index. When the dropdown changes,
 * its event runs the SetQ binding and the index is written to the preference file at once. Levels
 * and GUI skin are global, so the scene tests rely on the fixture to put them back.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/data/registry.h"
#include "platform/ui/widgets.h"
#include "settings/gui_sizing.h"
#include "settings/quality_selection.h"
#include "settings_fixture.h"

using namespace platform;

namespace {

std::vector<QualityLevel> levelsNamed(std::vector<std::string> names) {
  std::vector<QualityLevel> levels;
  for (auto& n : names) levels.push_back(QualityLevel{n});
  return levels;
}

// The fixture measures 10 px for every character, blanks included, so the lengths of these strings
// decide where the buttons start.
const char* const kWide = "                  ";
const char* const kNarrow = "            ";

class QualityRow : public test::SettingsTest {};

TEST_F(QualityRow, SixSpacersThenOneButtonPerLevel) {
  struct Case {
    std::vector<std::string> names;
  };
  // With no levels the row is the six spacers alone, and the button loop below does not run.
  for (const Case& c : {Case{{"Fast", "Simple", "Good", "Beautiful"}}, Case{{}}, Case{{"Only"}}}) {
    QualitySettings::setLevels(levelsNamed(c.names), 0);
    Object& o = ui->object("Quality");
    o.addComponent<Quality>();
    ui->t.step();
    const auto& rec = ui->ui->guiRecord();
    // The indexing below reaches up to the last button, so a record of another length must stop
    // the test here.
    ASSERT_EQ(rec.size(), 6 + c.names.size());
    const std::vector<std::string> spacers = {kWide, kWide, kNarrow, kWide, kWide, kWide};
    float x = 0;
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(rec[i].kind, "label");
      EXPECT_EQ(rec[i].text, spacers[i]);
      EXPECT_FLOAT_EQ(rec[i].rect.x, x) << "spacers sit side by side in one row";
      // The layout leaves 4 px between neighbours, so each spacer starts at the previous one's
      // right edge plus 4.
      x += rec[i].rect.width + 4;
    }
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(rec[6 + i].kind, "button");
      EXPECT_EQ(rec[6 + i].text, c.names[i]);
      EXPECT_FLOAT_EQ(rec[6 + i].rect.y, 0);
      // For the first button, rec[5 + i] is the last spacer; after that it is the button before.
      EXPECT_GT(rec[6 + i].rect.x, rec[5 + i].rect.x) << "buttons follow the spacers to the right";
    }
    // The old row has to be gone before the next case, or its entries would be counted with the
    // new ones.
    ui->t.engine.destroy(o);
    ui->t.step();
  }
}

TEST_F(QualityRow, ClickingTheThirdButtonSetsLevelTwoAndLaterButtonsStillDraw) {
  QualitySettings::setLevels(levelsNamed({"Fast", "Simple", "Good", "Beautiful"}), 0);
  ui->object("Quality").addComponent<Quality>();
  ui->t.step();
  // Entry 8 is the third button, after six spacers and two buttons. The rectangle is copied
  // because the click draws new frames, which replace the record.
  Rect third = ui->ui->guiRecord().at(8).rect;
  ASSERT_EQ(ui->ui->guiRecord()[8].text, "Good");
  ui->click({third.x + third.width / 2, third.y + third.height / 2});
  EXPECT_EQ(QualitySettings::getQualityLevel(), 2);
  // Six spacers and four buttons: handling the click must not cut the row short in the frame that
  // takes it.
  EXPECT_EQ(ui->ui->guiRecord().size(), 10u);
}

TEST_F(QualityRow, ButtonFontFollowsTheScreenWidth) {
  QualitySettings::setLevels(levelsNamed({"A"}), 0);
  ui->object("Quality").addComponent<Quality>();
  // The size is 3.5 % of the width with the fraction dropped, so 44.8 gives 44 and a 20 px screen
  // gives 0.
  for (auto [width, expected] : {std::pair{1280, 44}, {800, 28}, {20, 0}}) {  // 44.8, 28.0, 0.7 truncated
    Screen::setSize(width, 720);
    ui->t.step();
    EXPECT_EQ(Gui::skin().button.fontSize, expected) << width;
  }
}

TEST_F(QualityRow, TheGamesSixButtonsFitEveryScreenFromEightHundredPixelsWide) {
  QualitySettings::setLevels(levelsNamed({"V.Low", "Low", "Med", "High", "V.High", "Ultra"}), 0);
  ui->ui->setTextMeasurer({});  // the game's own font metrics
  ui->object("Quality").addComponent<Quality>();
  for (auto [width, height] : {std::pair{800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}, {2560, 1080}}) {
    // Font size and layout take their dimensions from two places, Screen and the UI, so both are
    // set to the same size before the frame is drawn.
    Screen::setSize(width, height);
    ui->ui->setScreenSize({static_cast<float>(width), static_cast<float>(height)});
    ui->t.step();
    const auto& rec = ui->ui->guiRecord();
    ASSERT_EQ(rec.size(), 12u);
    const Rect& last = rec.back().rect;
    EXPECT_EQ(rec.back().text, "Ultra");
    // The row runs from left to right, so if the right edge of the last button is on the screen,
    // the others are too.
    EXPECT_LE(last.x + last.width, static_cast<float>(width)) << width << " x " << height;
    // Entry 6 is the first button. On the 800 px screen it has to start beyond 160 px.
    EXPECT_GT(rec[6].rect.x, 0.2f * width) << "the spacers still push the buttons right at " << width;
  }
  EXPECT_EQ(Gui::skin().label.fontSize, 0) << "other labels keep the skin's own size";
}

TEST(QualityFontSize, TruncatesTowardZeroAndNonFiniteGivesTheSmallestInt) {
  struct Case {
    double in;
    int out;
  };
  // Converting a double outside the int range is undefined in C++, so the function has to catch
  // 3e9, the infinities and NaN before it casts. 2147483647.0 is exact as a double and still in
  // range, so it must pass unchanged.
  for (Case c : {Case{44.8, 44},
                 {-3.9, -3},
                 {0.99, 0},
                 {std::numeric_limits<double>::infinity(), INT_MIN},
                 {-std::numeric_limits<double>::infinity(), INT_MIN},
                 {std::nan(""), INT_MIN},
                 {3e9, INT_MIN},
                 {2147483647.0, INT_MAX}})
    EXPECT_EQ(settings_gui::truncateToInt(c.in), c.out) << c.in;
}

class QualityOperation : public test::SettingsTest {};

TEST_F(QualityOperation, SetQualityAppliesAtOnceAndFromABinding) {
  QualitySettings::setLevels(levelsNamed({"a", "b", "c", "d"}), 0);
  Object& o = ui->object("Settings");
  auto& q = o.addComponent<SetQ>();
  q.SetQuality(3);
  EXPECT_EQ(QualitySettings::getQualityLevel(), 3) << "no frame needed";
  std::string error;
  // The component and its method are looked up by name, as a scene binding does it, and the number
  // 1.0 has to arrive as the whole number 1.
  ASSERT_TRUE(callMethod(o, "SetQ", "SetQuality", BindingArg(1.0), error)) << error;
  EXPECT_EQ(QualitySettings::getQualityLevel(), 1);
  // With four levels the highest index is 3, so 99 ends there.
  q.SetQuality(99);  // the engine keeps the level within range
  EXPECT_EQ(QualitySettings::getQualityLevel(), 3);
}

class QualityDropdown : public test::SettingsTest {
 protected:
  // A dropdown of `entries` options bound to SetQ, with Dropd on the same object.
  Dropdown& settingsDropdown(int entries, int authoredValue = 0) {
    std::vector<std::string> names;
    for (int i = 0; i < entries; ++i) names.push_back("Level " + std::to_string(i));
    QualitySettings::setLevels(levelsNamed(names), 0);
    Object& o = ui->object("Options");
    auto& d = o.addComponent<Dropdown>();
    d.options = names;
    // Writing the field directly fires no change event, unlike setValue, so the widget starts out
    // like one loaded from a scene.
    d.value_ = authoredValue;
    o.addComponent<SetQ>();
    // The binding carries no argument of its own; the picked index comes from the dropdown's
    // event.
    d.onValueChanged.bindings.push_back(Binding{Ref<Object>(o), "SetQ", "SetQuality", {}});
    o.addComponent<Dropd>();
    return d;
  }
};

TEST_F(QualityDropdown, FirstRunShowsTheLevelTheGameRunsAtAndKeepsIt) {
  Dropdown& d = settingsDropdown(6);
  // Set after the helper, so the widget still shows 0 while the game runs at 3. The first frame
  // has to move the widget to the level and not the level to the widget.
  QualitySettings::setQualityLevel(3, true);  // the build's default level
  EXPECT_FALSE(store->hasKey(Dropd::PrefName));
  ui->t.step();
  EXPECT_EQ(d.value(), 3);
  EXPECT_EQ(QualitySettings::getQualityLevel(), 3) << "a first visit changes nothing";
  // A second store reads the file itself, so -1 would mean that the value was held only in memory.
  EXPECT_EQ(reopenedStore().getInt(Dropd::PrefName, -1), 3) << "written to disk at once";
}

TEST_F(QualityDropdown, FollowsAQualityChosenElsewhere) {
  Dropdown& d = settingsDropdown(6);
  // The first frame settles the start-up choice, so the next one tests only the reaction to an
  // outside change.
  ui->t.step();
  QualitySettings::setQualityLevel(4, true);  // a top-row button
  ui->t.step();
  EXPECT_EQ(d.value(), 4);
  EXPECT_EQ(reopenedStore().getInt(Dropd::PrefName, -1), 4);
}

TEST_F(QualityDropdown, StoredIndexIsShownAndEveryChangeIsFlushedAtOnce) {
  store->setInt(Dropd::PrefName, 4);
  Dropdown& d = settingsDropdown(6);
  ui->t.step();
  EXPECT_EQ(d.value(), 4);
  // The stored 4 wins over the running level 0: Dropd moves the widget, and the widget's event
  // sets the level through SetQ.
  EXPECT_EQ(QualitySettings::getQualityLevel(), 4);
  // Each pick differs from the one before, starting from 4, because a value equal to the shown one
  // fires no event.
  for (int pick : {1, 5, 0}) {
    d.setValue(pick);  // no frame runs: the file must already hold the value
    EXPECT_EQ(reopenedStore().getInt(Dropd::PrefName, -1), pick);
    EXPECT_EQ(QualitySettings::getQualityLevel(), pick);
  }
}

TEST_F(QualityDropdown, StoredIndexPastTheEntriesIsLeftToTheWidget) {
  store->setInt(Dropd::PrefName, 9);
  Dropdown& d = settingsDropdown(4);
  ui->t.step();
  EXPECT_EQ(d.value(), 3) << "the widget clamps what it was given";
  // The 9 in the store is overwritten: the widget settles on 3, the last of its four entries, and
  // the event writes that back.
  EXPECT_EQ(store->getInt(Dropd::PrefName), 3) << "the change event stores what the widget shows";
}

TEST_F(QualityDropdown, StoredIndexEqualToTheShownOneFiresNothing) {
  store->setInt(Dropd::PrefName, 1);
  int changes = 0;
  Dropdown& d = settingsDropdown(4, 1);
  // Added before the first frame, so that a change made at start-up would be counted.
  d.onValueChanged.addListener([&] { ++changes; });
  ui->t.step();
  EXPECT_EQ(changes, 0);
  // The level is set by the change event alone, so with no event it stays at 0 although the widget
  // shows 1.
  EXPECT_EQ(QualitySettings::getQualityLevel(), 0);
}

TEST_F(QualityDropdown, WithoutADropdownOneErrorAndNoCrash) {
  Object& o = ui->object("Lonely");
  o.addComponent<Dropd>();
  // Two frames, so an error repeated on every frame would be counted twice.
  ui->t.step(2);
  EXPECT_EQ(Log::count(LogChannel::Error, "Dropd on 'Lonely': the object has no Dropdown; the quality choice is not kept"), 1u);
  EXPECT_FALSE(store->hasKey(Dropd::PrefName));
}

TEST_F(QualityDropdown, ADestroyedDropdKeepsNoHoldOnTheWidget) {
  Dropdown& d = settingsDropdown(4);
  ui->t.step();
  Object& o = d.gameObject();
  // Only the component is destroyed. The object, its Dropdown and the SetQ binding live on, so d
  // stays valid.
  ui->t.engine.destroy(*o.getComponent<Dropd>());
  ui->t.step();
  store->deleteAll();
  d.setValue(0);
  EXPECT_FALSE(store->hasKey(Dropd::PrefName));
}

}  // namespace
