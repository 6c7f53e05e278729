// Materials and shaders, render images on the null renderer, procedural textures and text metrics.
#include <gtest/gtest.h>

#include <thread>

#include "platform/render/draw_list.h"
#include "platform/render/font.h"
#include "platform/render/material.h"
#include "platform/render/texture_names.h"

using namespace platform;

namespace {

// Exercises materials, shaders, render images, generated textures and text measuring without
// setting up a GL context, so images are judged by size and created state, and shaders by name and
// keywords. Shaders and global values sit in static registries that outlast a test, so a name
// registered here stays known to later ones. The text checks mostly compare measurements with each
// other instead of with fixed pixel counts, because the font in use decides the actual numbers.
TEST(Material, KeywordsAndNamedProperties) {
  Material m;
  EXPECT_FALSE(m.isKeywordEnabled("FOG"));
  m.enableKeyword("FOG");
  // Keywords act as a set: enabling one twice leaves a single entry, so one disable is enough to
  // remove it.
  m.enableKeyword("FOG");
  EXPECT_TRUE(m.isKeywordEnabled("FOG"));
  EXPECT_EQ(m.keywords().size(), 1u);
  m.disableKeyword("FOG");
  // Disabling a keyword that was not enabled does nothing.
  m.disableKeyword("NEVER_SET");
  EXPECT_FALSE(m.isKeywordEnabled("FOG"));

  EXPECT_EQ(m.getFloat("_Amount"), 0);
  // Checked after the read above on purpose: getFloat answers 0 for a missing name and must not
  // add the property while doing so.
  EXPECT_FALSE(m.hasProperty("_Amount"));
  m.setFloat("_Amount", 0.6f);
  m.setVector("_Center", {1, 2, 3, 4});
  m.setColor("_Tint", Color(0.5f, 0.25f, 0, 1));
  EXPECT_EQ(m.getFloat("_Amount"), 0.6f);
  EXPECT_EQ(m.getVector("_Center"), Vec4(1, 2, 3, 4));
  // Colours and vectors share one store, so a colour reads back as a vector in r, g, b, a order.
  EXPECT_EQ(m.getVector("_Tint"), Vec4(0.5f, 0.25f, 0, 1));
}

TEST(Material, TextureReferencesDoNotOutliveTheImage) {
  Material m;
  {
    RenderImage image(64, 32);
    m.setTexture("_MainTex", &image);
    EXPECT_EQ(m.getTexture("_MainTex"), &image);
  }
  // The image died with its scope, so the material has to notice and return null instead of a
  // dangling pointer. The property's name stays, which is why hasProperty still holds.
  EXPECT_EQ(m.getTexture("_MainTex"), nullptr);
  EXPECT_TRUE(m.hasProperty("_MainTex"));
}

TEST(Shader, RegisteredByNameWithKeywords) {
  EXPECT_EQ(Shader::find("Test/NoSuchShader"), nullptr);
  Shader::add({"Test/Tint", "uniform sampler2D _MainTex; void main() { fragColor = texture(_MainTex, uv); }", {"TINT_ON"}});
  const Shader* s = Shader::find("Test/Tint");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->hasKeyword("TINT_ON"));
  EXPECT_FALSE(s->hasKeyword("TINT_OFF"));
  // Registering again replaces the source and keeps the pointer.
  Shader::add({"Test/Tint", "void main() { fragColor = vec4(1.0); }", {}});
  // Materials keep the Shader pointer, so replacing a source must not move the object they point
  // at.
  EXPECT_EQ(Shader::find("Test/Tint"), s);
  // The keyword list is replaced along with the source, not merged with the old one.
  EXPECT_FALSE(s->hasKeyword("TINT_ON"));
  Material m(s);
  EXPECT_EQ(m.shader(), s);
}

TEST(Shader, GlobalValues) {
  Shader::setGlobalVector("_WindowsCorrection", {1280, 720, 0, 0});
  Shader::setGlobalFloat("_Strength", 2);
  EXPECT_EQ(Shader::getGlobalVector("_WindowsCorrection"), Vec4(1280, 720, 0, 0));
  EXPECT_EQ(Shader::getGlobalFloat("_Strength"), 2);
  EXPECT_EQ(Shader::getGlobalFloat("_Unset"), 0);
}

TEST(RenderImage, NullRendererKeepsSizeAndState) {
  // Sizes are clamped to 1 through 8192 on each side: 0 becomes 1 and 100000 becomes 8192.
  RenderImage image(0, 100000);
  EXPECT_EQ(image.width(), 1);
  EXPECT_EQ(image.height(), 8192);
  EXPECT_FALSE(image.isCreated());
  EXPECT_TRUE(image.create());
  EXPECT_TRUE(image.isCreated());
  image.setSize(1, 8192);
  EXPECT_TRUE(image.isCreated()) << "same size keeps the image";
  image.setSize(320, 200);
  EXPECT_FALSE(image.isCreated()) << "a new size needs a new image";
  RenderImage other(320, 200);
  // The counter is static and may already hold blits from other tests, so the difference is what
  // gets compared.
  long before = Graphics::blitCount();
  Graphics::blit(image, other);
  EXPECT_EQ(Graphics::blitCount(), before + 1);
  // The resize had dropped the first image and the second was not yet created, so the blit itself
  // has to create both.
  EXPECT_TRUE(image.isCreated());
  EXPECT_TRUE(other.isCreated());
  image.release();
  EXPECT_FALSE(image.isCreated());
}

TEST(ProceduralTextures, EveryNameGeneratesAndUnknownIsWhite) {
  for (const std::string& name : proceduralTextureNames()) {
    auto px = generateProceduralTexture(name, 16);
    ASSERT_EQ(px.size(), 16u * 16u * 4u) << name;
  }
  for (const char* name : {"checker", "asphalt", "grass"}) EXPECT_TRUE(isProceduralTexture(name));
  EXPECT_FALSE(isProceduralTexture("marble"));
  auto white = generateProceduralTexture("marble", 2);
  for (uint8_t v : white) EXPECT_EQ(v, 255);
  auto checker = generateProceduralTexture("checker", 16);
  // Index 8 is the red byte of the third pixel in the first row, which at size 16 already lies in
  // the next cell.
  EXPECT_NE(checker[0], checker[2 * 4]) << "neighbouring checker cells differ";
  // A negative size is raised to 1, which leaves one pixel of 4 bytes.
  EXPECT_EQ(generateProceduralTexture("checker", -4).size(), 4u);
}

TEST(ProceduralTextures, MadeAheadOnWorkersTheyAreTheSamePixelsMadeOnceForEveryCaller) {
  constexpr int kSize = 24;  // a size no other test asks for, so the workers make them here
  prepareProceduralTextures(kSize);
  // The two threads fill separate vectors, so the test adds no shared writes of its own. Addresses
  // are stored, so the pixels of one name must not move in memory while others are added.
  std::vector<const std::vector<uint8_t>*> seen[2];
  std::thread other([&] {
    for (const std::string& name : proceduralTextureNames()) seen[1].push_back(&proceduralTexturePixels(name, kSize));
  });
  for (const std::string& name : proceduralTextureNames()) seen[0].push_back(&proceduralTexturePixels(name, kSize));
  other.join();
  const auto& names = proceduralTextureNames();
  for (size_t i = 0; i < names.size(); ++i) {
    // Compares addresses, which shows that both threads got the same buffer; the next line
    // compares its contents with a fresh, uncached result.
    EXPECT_EQ(seen[0][i], seen[1][i]) << names[i] << " is made once and shared";
    EXPECT_EQ(*seen[0][i], generateProceduralTexture(names[i], kSize)) << names[i];
  }
}

TEST(TextMetrics, WiderAndTallerTextMeasuresLarger) {
  Vec2 one = measureText("Play", 24);
  Vec2 longer = measureText("Play again", 24);
  Vec2 bigger = measureText("Play", 48);
  Vec2 twoLines = measureText("Play\nQuit", 24);
  EXPECT_GT(one.x, 0);
  EXPECT_GT(longer.x, one.x);
  // Doubling the size doubles the width to within a pixel, which leaves room for rounding in the
  // glyph widths.
  EXPECT_NEAR(bigger.x, one.x * 2, 1.0f);
  EXPECT_NEAR(twoLines.y, one.y * 2, 0.01f);
  EXPECT_NEAR(one.y, lineHeight(24), 0.01f);
  // A size of zero or NaN measures as empty, so that no NaN reaches a layout built on the result.
  EXPECT_EQ(measureText("Play", 0), Vec2());
  EXPECT_EQ(measureText("Play", NAN), Vec2());
  EXPECT_EQ(measureText("", 24).x, 0);
  auto measure = textMeasurer();
  EXPECT_EQ(measure("Play", 24), one);
}

TEST(TextMetrics, WrappingBreaksAtSpacesWithinTheWidth) {
  Font* font = Font::ui();
  if (!font) GTEST_SKIP() << "no UI font installed";
  float w = font->width("Speed 100", 20);
  // The width fits "Speed 100" with 1 to spare for rounding, so the third word has to wrap. The
  // space at the break is not kept in the first line's text.
  auto lines = font->layout("Speed 100 km/h and rising", 20, true, w + 1);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Speed 100");
  for (auto& l : lines) EXPECT_LE(l.width, w + 1);
  // A word wider than the line stands alone rather than vanishing.
  auto narrow = font->layout("Supercalifragilistic x", 20, true, 5);
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_EQ(narrow[0].text, "Supercalifragilistic");
}

TEST(TextMetrics, Utf8DecodingSurvivesBrokenBytes) {
  struct Case {
    std::string text;
    std::vector<uint32_t> codepoints;
  };
  // The two bytes C3 A9 decode as 3 × 64 + 41 = 233, which is E9. A sequence cut short gives one
  // replacement character, not one per byte, and a stray continuation byte must not swallow the x
  // after it.
  const Case cases[] = {{"A\xC3\xA9", {'A', 0xE9}},
                        {"\xE2\x82\xAC", {0x20AC}},
                        {"\xC3", {0xFFFD}},
                        {"\x80x", {0xFFFD, 'x'}},
                        {"\xF0\x9F\x98", {0xFFFD}}};
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    // nextCodepoint moves i forward itself. It has to advance by at least one byte even on broken
    // input, or this loop would not end.
    for (size_t i = 0; i < c.text.size();) got.push_back(nextCodepoint(c.text, i));
    EXPECT_EQ(got, c.codepoints);
  }
  EXPECT_GT(measureText("\xFF\xFE broken", 20).x, 0);
}

}  // namespace
