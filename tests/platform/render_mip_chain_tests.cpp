// Mipmap levels made on the CPU: GL's level sizes down to 1x1, each texel the rounded average of
// its 2x2 block, odd edges clamped, and nothing for a 1x1 or empty image.
#include <gtest/gtest.h>

#include "platform/render/mip_chain.h"

using namespace platform;

namespace {

std::vector<uint8_t> image(int w, int h, uint8_t (*texel)(int x, int y, int channel)) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) px[(static_cast<size_t>(y) * w + x) * 4 + c] = texel(x, y, c);
  return px;
}

TEST(MipChain, LevelsHalveAsGlSizesThemDownToOneTexel) {
  struct Case {
    int w, h;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {256, 256, {{128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
      {8, 2, {{4, 1}, {2, 1}, {1, 1}}},
      {5, 3, {{2, 1}, {1, 1}}},
      {1, 4, {{1, 2}, {1, 1}}},
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    auto px = image(c.w, c.h, [](int, int, int) -> uint8_t { return 7; });
    auto levels = mipChain(px.data(), c.w, c.h);
    ASSERT_EQ(levels.size(), c.sizes.size()) << c.w << "x" << c.h;
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].width, c.sizes[i].first) << c.w << "x" << c.h << " level " << i + 1;
      EXPECT_EQ(levels[i].height, c.sizes[i].second) << c.w << "x" << c.h << " level " << i + 1;
      EXPECT_EQ(levels[i].rgba.size(), static_cast<size_t>(levels[i].width) * levels[i].height * 4);
      for (uint8_t v : levels[i].rgba) ASSERT_EQ(v, 7) << "a flat image stays flat";
    }
  }
  EXPECT_TRUE(mipChain(nullptr, 4, 4).empty());
  uint8_t one[4] = {};
  EXPECT_TRUE(mipChain(one, 0, 4).empty());
}

TEST(MipChain, EachTexelIsTheRoundedAverageOfItsBlockPerChannel) {
  // Columns alternate black and white in red, rows in green; blue rises along x; alpha is opaque.
  auto px = image(4, 4, [](int x, int y, int c) -> uint8_t {
    if (c == 0) return x % 2 ? 255 : 0;
    if (c == 1) return y % 2 ? 255 : 0;
    if (c == 2) return static_cast<uint8_t>(x * 10 + y);
    return 255;
  });
  auto levels = mipChain(px.data(), 4, 4);
  ASSERT_EQ(levels.size(), 2u);
  const MipLevel& l1 = levels[0];
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const uint8_t* t = &l1.rgba[(static_cast<size_t>(y) * 2 + x) * 4];
      EXPECT_EQ(t[0], 128);  // (0 + 255 + 0 + 255 + 2) / 4
      EXPECT_EQ(t[1], 128);
      // Blue: the block's four values 20x+2y + {0, 1, 10, 11}, averaged with rounding.
      EXPECT_EQ(t[2], (4 * (20 * x + 2 * y) + 22 + 2) / 4);
      EXPECT_EQ(t[3], 255);
    }
  // The last level averages the one above, not the base image.
  EXPECT_EQ(levels[1].rgba[2], (l1.rgba[2] + l1.rgba[6] + l1.rgba[10] + l1.rgba[14] + 2) / 4);
}

TEST(MipChain, AnOddLastColumnAveragesWithItselfAtTheEdge) {
  // 3x2: a white last column. Level 1 is 1x1 and sees only the first two columns.
  auto px = image(3, 2, [](int x, int, int) -> uint8_t { return x == 2 ? 255 : 100; });
  auto levels = mipChain(px.data(), 3, 2);
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_EQ(levels[0].rgba[0], 100);
  // 1x3 (odd height): level 1 is 1x1 from rows 0 and 1, each column clamped to itself.
  auto tall = image(1, 3, [](int, int y, int) -> uint8_t { return static_cast<uint8_t>(y * 100); });
  auto t = mipChain(tall.data(), 1, 3);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].rgba[0], 50);
}

}  // namespace
