// Clips synthesised from named recipes: every recipe sounds, loops loop without a seam, results
// are shared, and unknown names are reported by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip_recipes.h"
#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "support/field_reading.h"

using namespace platform;

// Nearly all of these tests walk over clipRecipeNames() or use a few fixed names, and look at the
// samples themselves, so no sound device is needed. A clip is reached in two ways: fromRecipe()
// reports failure through its result and an error text, while named() returns a shared clip, or an
// empty one with a log entry. Sharing is checked by comparing the addresses of the clip data. This
// first test only asks that the listed names exist, so further recipes do not break it.
TEST(AudioClipRecipes, TheGameNeedsAreThere) {
  auto names = clipRecipeNames();
  for (const char* wanted : {"engine_low", "engine_high", "skid", "click", "crash", "siren_a", "siren_b", "nitro", "rumble",
                             "beep", "pickup", "hover"})
    EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

TEST(AudioClipRecipes, EveryRecipeIsAudibleAndInRange) {
  for (const auto& name : clipRecipeNames()) {
    SCOPED_TRACE(name);
    AudioClip clip;
    std::string error;
    ASSERT_TRUE(AudioClip::fromRecipe(name, clip, error)) << error;
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(clip.frequency(), kClipSampleRate);
    EXPECT_NEAR(clip.length(), static_cast<float>(clip.samples()) / kClipSampleRate, 1e-6f);
    // Summed in double, as a clip adds up many small squares. The root of their mean is the
    // loudness, so a short peak in a nearly silent clip is not enough to pass.
    double energy = 0;
    for (float v : clip.data()->samples) {
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_LE(std::fabs(v), 1.0f);
      energy += static_cast<double>(v) * v;
    }
    EXPECT_GT(std::sqrt(energy / clip.samples()), 0.05) << "too quiet";
  }
}

TEST(AudioClipRecipes, LoopsJoinWithoutASeam) {
  for (const auto& name : clipRecipeNames()) {
    auto clip = AudioClip::named(name);
    // A clip that is played once may end on a different value from the one it starts on.
    if (!clip.data()->loopable) continue;
    SCOPED_TRACE(name);
    const auto& s = clip.data()->samples;
    // The limit comes from the clip itself: a noisy clip with large steps may also jump at the
    // join, a smooth one may not. The factor 1.05 leaves five percent of slack.
    float largestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
    // The jump from the last sample back to the first is no bigger than the steps inside the clip.
    EXPECT_LE(std::fabs(s.front() - s.back()), largestStep * 1.05f);
  }
}

TEST(AudioClipRecipes, ARecipeRunsOnceAndIsShared) {
  auto a = AudioClip::named("engine_low");
  auto b = AudioClip::named("engine_low");
  EXPECT_EQ(a.data().get(), b.data().get());
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == AudioClip::named("engine_high"));
}

TEST(AudioClipRecipes, ClipsMadeAheadOnWorkersAreTheOnesEveryCallerGets) {
  prepareClipRecipes();
  // Each thread fills only its own list, so the lists need no lock; they are compared after the
  // join.
  std::vector<const ClipData*> seen[2];
  std::thread other([&] {
    // Both threads ask for the clips while the other may be asking too, and still have to get the
    // same addresses.
    for (const std::string& name : clipRecipeNames()) seen[1].push_back(AudioClip::named(name).data().get());
  });
  for (const std::string& name : clipRecipeNames()) seen[0].push_back(AudioClip::named(name).data().get());
  other.join();
  const auto names = clipRecipeNames();
  for (size_t i = 0; i < names.size(); ++i) {
    // Must stop here on a missing clip, since the lines below read through the pointer.
    ASSERT_NE(seen[0][i], nullptr) << names[i];
    EXPECT_EQ(seen[0][i], seen[1][i]) << names[i] << " is made once and shared";
    EXPECT_EQ(seen[0][i]->name, names[i]);
    EXPECT_FALSE(seen[0][i]->samples.empty()) << names[i];
  }
}

TEST(AudioClipRecipes, UnknownNamesAreReportedByName) {
  AudioClip clip;
  std::string error;
  EXPECT_FALSE(AudioClip::fromRecipe("kazoo", clip, error));
  EXPECT_NE(error.find("'kazoo'"), std::string::npos) << error;
  EXPECT_TRUE(clip.empty());

  Log::setEcho(false);
  // Empties the log so that the single entry checked below comes from this lookup.
  Log::clear();
  EXPECT_TRUE(AudioClip::named("kazoo").empty());
  ASSERT_EQ(Log::entries().size(), 1u);
  EXPECT_NE(Log::entries()[0].text.find("kazoo"), std::string::npos);
}

TEST(AudioClipRecipes, SceneFieldsTakeARecipeName) {
  // Finds the field by name in the registry and reads JSON into it. The field takes the bare
  // address of the object, so the source must be of the type the field was looked up on.
  const TypeInfo* type = Registry::instance().find("AudioSource");
  ASSERT_NE(type, nullptr);
  const FieldInfo* field = type->field("clip");
  ASSERT_NE(field, nullptr);
  AudioSource source;
  test::NoReferences ctx;
  std::string error;
  ASSERT_TRUE(field->read(&source, Json("click"), ctx, error)) << error;
  EXPECT_EQ(source.clip.name(), "click");
  // A JSON null is valid and takes away the clip that was set just before.
  ASSERT_TRUE(field->read(&source, Json(nullptr), ctx, error)) << error;
  EXPECT_TRUE(source.clip.empty());

  struct Case {
    Json value;
    const char* mentions;
  } bad[] = {{Json("hooter"), "'hooter'"}, {Json(3), "recipe name"}, {Json::array({"click"}), "recipe name"}};
  for (const auto& c : bad) {
    // Otherwise the text of the case before could satisfy the search below.
    error.clear();
    EXPECT_FALSE(field->read(&source, c.value, ctx, error)) << c.value.dump();
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST(AudioClipRecipes, ClipsFromSamples) {
  // 22050 samples at 22050 per second last exactly one second.
  auto clip = AudioClip::fromSamples("tone", std::vector<float>(22050, 0.5f), 22050);
  EXPECT_EQ(clip.name(), "tone");
  EXPECT_FLOAT_EQ(clip.length(), 1.0f);
  // A default clip holds no samples, yet its length and name can still be asked for.
  EXPECT_TRUE(AudioClip().empty());
  EXPECT_EQ(AudioClip().length(), 0.0f);
  EXPECT_EQ(AudioClip().name(), "");
}
