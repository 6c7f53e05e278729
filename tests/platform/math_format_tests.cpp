// The game's default number text and fixed-decimal text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/math/number_format.h"

namespace platform {
namespace {

// Fixes the exact text that formatNumber, formatInt and formatFixed produce. The first gives the
// fewest digits that still read back as the same value, and the last rounds the stored binary
// value to a given number of decimals. Most checks are tables of value and text, gathered around
// the points where the notation, the sign or the rounding changes.
TEST(NumberFormat, FloatsPrintShortestRoundTrip) {
  struct Case {
    float v;
    const char* text;
  };
  // Plain digits run up to 1e14 and down to 1e-5. From 1e15 upwards and from 1e-6 downwards the
  // text uses an exponent with a sign and at least two digits. Negative zero loses its minus sign.
  const Case cases[] = {
      {99, "99"},
      {12.5f, "12.5"},
      {-3, "-3"},
      {0.1f, "0.1"},
      {0, "0"},
      {-0.0f, "0"},
      {1.0f / 3, "0.33333334"},
      {100, "100"},
      {1234567, "1234567"},
      {16777216, "16777216"},
      {1e14f, "100000000000000"},
      {1e15f, "1E+15"},
      {-2.5e20f, "-2.5E+20"},
      {0.0001f, "0.0001"},
      {1e-5f, "0.00001"},
      {1.5e-7f, "1.5E-07"},
      {-1e-6f, "-1E-06"},
      {3.4028235e38f, "3.4028235E+38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatNumber(c.v), c.text);
}

TEST(NumberFormat, TextReadsBackAsTheSameFloat) {
  for (float v : {0.1f, 0.7f, 123.456f, -98.25f, 1e-5f, 3.3e-7f, 6.02e23f, 65504.0f}) {
    // Exact equality is intended: if one digit too few were printed, stof would land on a
    // neighbouring float.
    EXPECT_EQ(std::stof(formatNumber(v)), v) << formatNumber(v);
  }
}

TEST(NumberFormat, DoublesAndInts) {
  EXPECT_EQ(formatNumber(0.1), "0.1");
  // The double overload needs 16 digits here, while the float third above needs only 8.
  EXPECT_EQ(formatNumber(1.0 / 3), "0.3333333333333333");
  EXPECT_EQ(formatNumber(-0.0), "0");
  EXPECT_EQ(formatNumber(1e300), "1E+300");
  EXPECT_EQ(formatNumber(123456789012.0), "123456789012");
  EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), "-Infinity");
  EXPECT_EQ(formatInt(0), "0");
  EXPECT_EQ(formatInt(-42), "-42");
  // The smallest value has no positive counterpart in long long, so a formatter that negates first
  // would overflow.
  EXPECT_EQ(formatInt(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(NumberFormat, FixedRoundsTheExactValueHalfToEven) {
  struct Case {
    float v;
    int decimals;
    const char* text;
  };
  // Ties are judged on the stored value, not on the literal. A result that rounds to zero drops
  // its minus sign (-0.04 gives 0.0), 9.96 carries over to 10.0, and a negative count of decimals
  // acts as 0.
  const Case cases[] = {
      {2.345f, 1, "2.3"},
      {2.345f, 2, "2.35"},  // 2.34500002861...
      {2.675f, 2, "2.67"},  // 2.67499995231...
      {0.125f, 2, "0.12"},  // exact tie, even neighbour below
      {0.375f, 2, "0.38"},  // exact tie, even neighbour above
      {2.5f, 0, "2"},
      {3.5f, 0, "4"},
      {0.5f, 0, "0"},
      {99.5f, 0, "100"},
      {9.96f, 1, "10.0"},
      {-1.25f, 1, "-1.2"},
      {-1.35f, 1, "-1.4"},
      {-0.04f, 1, "0.0"},
      {-0.0f, 2, "0.00"},
      {12, 3, "12.000"},
      {1e10f, 2, "10000000000.00"},
      {0.1f, 10, "0.1000000015"},
      {7.25f, -3, "7"},
      {std::numeric_limits<float>::infinity(), 2, "Infinity"},
      {std::numeric_limits<float>::quiet_NaN(), 2, "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFixed(c.v, c.decimals), c.text) << c.v << " @" << c.decimals;
  // The 152 characters are "0." followed by 150 digits.
  EXPECT_EQ(formatFixed(std::numeric_limits<float>::denorm_min(), 1000).size(), 152u);  // capped at 150 digits
  // The largest float is a whole number and is written out with all 39 digits, without an
  // exponent.
  EXPECT_EQ(formatFixed(std::numeric_limits<float>::max(), 0), "340282346638528859811704183484516925440");
}

}  // namespace
}  // namespace platform
