// The bike's companions: the police bike's light pattern and siren, and BikeSwitch handing the
// controls and the camera from one of three bikes to another.
#include <gtest/gtest.h>

#include <string>

#include "bike_test_scene.h"
#include "platform/audio/audio_source.h"
#include "platform/render/light.h"
#include "support/shipped_scenes.h"
#include "support/test_engine.h"
#include "vehicles/bike/bike_camera.h"
#include "vehicles/bike/bike_companions.h"
#include "vehicles/bike/bike_control.h"

using namespace platform;

namespace {

// Loads a scene with a police bike and finds its lights and siren. The asserted sizes matter to
// all(), which would be true of an empty list.
class PoliceBike : public test::ShippedScenes {
 public:
  void SetUp() override {
    ShippedScenes::SetUp();
    bike_test::loadTestScene(*t, "bike_police_dusk.json");
    lights = t->engine.findObjectOfType<PoliceLights>();
    ASSERT_TRUE(lights);
    ASSERT_EQ(lights->RedLights.size(), 2u);
    ASSERT_EQ(lights->BlueLights.size(), 2u);
    siren = lights->policeAudioSource.get();
    ASSERT_TRUE(siren);
  }
  bool all(const std::vector<Ref<Light>>& ls, bool on) const {
    for (const auto& l : ls)
      if (l->enabled() != on) return false;
    return true;
  }
  PoliceLights* lights = nullptr;
  AudioSource* siren = nullptr;
};

}  // namespace

TEST_F(PoliceBike, TheBarFlashesRedTwiceThenBlueTwiceThenRestsAtTwentyStepsASecond) {
  // Steps 1 and 3 red, 5 and 7 blue, the even ones dark, 9 to 12 as step 8 left them.
  int seen[13] = {};
  // 180 engine steps at 60 a second cover 60 pattern steps, so each pattern step lasts about 3
  // engine steps and comes round 5 times. That makes about 15 sightings each, and the floor of 8
  // below leaves room for uneven timing.
  for (int i = 0; i < 60 * 3; ++i) {
    t->step();
    const int s = lights->step();
    ASSERT_GE(s, 1);
    ASSERT_LE(s, 12);
    ++seen[s];
    const bool red = s == 1 || s == 3, blue = s == 5 || s == 7;
    EXPECT_TRUE(all(lights->RedLights, red)) << "step " << s;
    EXPECT_TRUE(all(lights->BlueLights, blue)) << "step " << s;
  }
  // Three seconds at 20 steps a second: five rounds of twelve.
  for (int s = 1; s <= 12; ++s) EXPECT_GE(seen[s], 8) << "step " << s << " is shown";
  EXPECT_TRUE(siren->isPlaying());
  EXPECT_FALSE(siren->mute);
}

TEST_F(PoliceBike, SwitchedOffTheLightsGoDarkAndTheSirenIsMutedThenBackOn) {
  // Switching off must darken both colours whatever step the pattern has reached, and it silences
  // the siren through its mute flag.
  lights->activeLight = false;
  t->step();
  EXPECT_TRUE(all(lights->RedLights, false));
  EXPECT_TRUE(all(lights->BlueLights, false));
  EXPECT_TRUE(siren->mute);
  const std::string clip = siren->clip.name();
  EXPECT_TRUE(clip == "siren_a" || clip == "siren_b") << clip;
  lights->activeLight = true;
  t->step(5);
  EXPECT_FALSE(siren->mute);
  EXPECT_TRUE(siren->isPlaying());
}

TEST(BikeSwitching, OneOfThreeBikesHasTheControlsAndTheCameraFollowsIt) {
  test::TestEngine t;
  Object* bikes[3];
  BikeSwitch* switcher = nullptr;
  BikeCamera* camera = nullptr;
  {
    Object& cam = t.engine.createObject("Camera");
    camera = &cam.addComponent<BikeCamera>();
    switcher = &t.engine.createObject("Switch").addComponent<BikeSwitch>();
    switcher->MyCamera = cam.transform();
    for (int i = 0; i < 3; ++i) {
      bikes[i] = &t.engine.createObject("Bike" + std::to_string(i));
      BikeControl& b = bikes[i]->addComponent<BikeControl>();
      Object& view = t.engine.createObject("View" + std::to_string(i));
      // Each bike gets a single view named after its own number, so the camera's list can later be
      // traced back to the bike it came from.
      b.bikeSetting.cameraSwitchView = {Ref<Transform>(view.transform())};
      switcher->Bikes.push_back(bikes[i]->transform());
    }
  }
  t.step();
  // Moved off 0 so that the first handover proves the reset. It is not set again, so later rounds
  // only show that it stays at 0.
  camera->Switch = 1;
  // Begins with bike 1 and comes back to bike 0 last, so every round is a real change and each
  // bike has to gain the controls and lose them again.
  for (int current : {1, 2, 0}) {
    switcher->CurrentBikeActive(current);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bikes[i]->getComponent<BikeControl>()->activeControl, i == current) << "bike " << i;
    EXPECT_EQ(camera->target.get(), &bikes[current]->transform());
    EXPECT_EQ(camera->Switch, 0) << "back to the chase view";
    ASSERT_EQ(camera->cameraSwitchView.size(), 1u);
    EXPECT_EQ(camera->cameraSwitchView[0]->gameObject().name(), "View" + std::to_string(current));
  }
  // The valid numbers are 0 to 2, so 7 matches no bike and the one in control must be released
  // like the rest.
  switcher->CurrentBikeActive(7);  // no such bike: every bike lets go
  for (Object* b : bikes) EXPECT_FALSE(b->getComponent<BikeControl>()->activeControl);
}
