// What the HUD and the Options screen write for the player: the speed in the chosen unit and the
// sliders' values in words.
#include <gtest/gtest.h>

#include <limits>

#include "settings/player_option.h"
#include "settings/speed_readout.h"

namespace {

TEST(SpeedReadout, ShowsTheWholeSpeedInTheChosenUnit) {
  struct Case {
    float metresPerSecond;
    const char* unit;
    const char* shown;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {24.2f, "km/h", "87 km/h"}, {24.2f, "mph", "54 mph"},     {0, "mph", "0 mph"},
      {0.1f, "km/h", "0 km/h"},   {27.78f, "km/h", "100 km/h"}, {nan, "km/h", "0 km/h"},  // no body reading: 0
      {10, "", "36 km/h"},                                                                // an unknown unit: km/h
  };
  for (const Case& c : cases)
    EXPECT_EQ(SpeedReadout::readoutText(c.metresPerSecond, c.unit), c.shown) << c.metresPerSecond << " " << c.unit;
}

TEST(PlayerOption, SliderValuesReadAsThePlayerExpects) {
  EXPECT_EQ(PlayerOption::valueText(0.7f, "percent"), "70%");
  EXPECT_EQ(PlayerOption::valueText(1.0f, "percent"), "100%");
  EXPECT_EQ(PlayerOption::valueText(72.4f, "degrees"), "72\u00b0");
  EXPECT_EQ(PlayerOption::valueText(1.25f, "times"), "1.2x");
  EXPECT_EQ(PlayerOption::valueText(0.5f, ""), "0.5");
}

}  // namespace
