// The speed measurement and the values the motion-blur pass hands its shader, on the null renderer
// (the pass is called directly with images of a chosen size).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/transform.h"
#include "platform/render/material.h"
#include "settings/motion_blur_edge.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

// Moves its object by a fixed velocity (world space) every fixed step, before the blur measures.
struct Mover : Component {
  Vec3 velocity;
  void onFixedStep() override { transform().setPosition(transform().position() + velocity * Time::deltaTime()); }
};

// Members are initialised in the order they are declared: the engine first, then the camera it
// creates, then the components. Mover has to be added before the blur, because the blur must
// measure a position that has already moved in the same step.
struct BlurRig {
  test::TestEngine t{0.02};  // one fixed step per frame
  Object& camera = t.engine.createObject("Camera");
  Mover& mover = camera.addComponent<Mover>();
  MotionBlurEdge& blur = camera.addComponent<MotionBlurEdge>();

  // Runs frames at a steady velocity; the first step after creation measures from the origin.
  void drive(Vec3 velocity, int frames = 5) {
    mover.velocity = velocity;
    t.step(frames);
  }
};

TEST(MotionBlurSpeed, FactorFromForwardSpeedAndAuthoredLimits) {
  struct Case {
    const char* what;
    Vec3 velocity;
    float minSpeed, maxSpeed;
    float factor;
  };
  // The factor is (|forward speed| - min) / (max - min), held within 0 to 1: (35 - 10) / (60 - 10)
  // = 0.5. With the start speed -5 raised to 0, 30 m/s gives 30 / 60 = 0.5, where the raw limit
  // would give 35 / 65. A start speed of 80 is lowered to 60, which makes the limits equal, and
  // equal limits give 0 at any speed.
  const Case cases[] = {
      {"35 m/s with the defaults is half strength", {0, 0, 35}, 10, 60, 0.5f},
      {"reversing counts as speed", {0, 0, -35}, 10, 60, 0.5f},
      {"below the start speed", {0, 0, 5}, 10, 60, 0},
      {"at the full-strength speed", {0, 0, 60}, 10, 60, 1},
      {"beyond it the factor stays 1", {0, 0, 200}, 10, 60, 1},
      {"sideways motion is not forward speed", {35, 0, 0}, 10, 60, 0},
      {"equal limits never blur (fast)", {0, 0, 500}, 30, 30, 0},
      {"equal limits never blur (slow)", {0, 0, 5}, 30, 30, 0},
      {"a negative start speed becomes 0", {0, 0, 30}, -5, 60, 0.5f},
      {"a start speed above the full speed is pulled down to it", {0, 0, 100}, 80, 60, 0},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps the last position and the corrected limits of one case out of
    // the next.
    BlurRig rig;
    rig.blur.minSpeed = c.minSpeed;
    rig.blur.maxSpeed = c.maxSpeed;
    rig.drive(c.velocity);
    EXPECT_NEAR(rig.blur.speedFactor, c.factor, 1e-4f) << c.what;
  }
}

TEST(MotionBlurSpeed, MeasuresAlongTheCamerasOwnForwardAxis) {
  BlurRig rig;
  // Forward is +z without rotation, so a yaw of 90 degrees turns it to +x. Mover works in world
  // space, so its +x velocity is then pure forward motion.
  rig.camera.transform().setEulerAngles({0, 90, 0});  // looking along +x
  rig.drive({35, 0, 0});
  EXPECT_NEAR(rig.blur.speed, 35, 1e-3f);
  EXPECT_NEAR(rig.blur.speedFactor, 0.5f, 1e-4f);
  // The stored position is the one after this step's move, so the next step measures one step of
  // travel and no more.
  EXPECT_NEAR(rig.blur.lastPos.x, rig.camera.transform().position().x, 1e-5f);
}

TEST(MotionBlurSpeed, FirstStepMeasuresFromTheOrigin) {
  BlurRig rig;
  rig.camera.transform().setPosition({0, 0, 10});  // 10 m ahead of the origin, standing still
  rig.drive({0, 0, 0}, 1);
  // The last position starts at the origin, so the 10 m offset counts as travel within one 0.02 s
  // step: 500 m/s, though the camera stands still.
  EXPECT_NEAR(rig.blur.speed, 10 / 0.02f, 1e-2f);
  // The first step stored the real position, so the second one finds no travel.
  rig.t.step();
  EXPECT_NEAR(rig.blur.speed, 0, 1e-6f);
}

TEST(MotionBlurSpeed, NegativeFullSpeedIsResetAtTheNextStep) {
  BlurRig rig;
  rig.blur.maxSpeed = -5;
  rig.blur.minSpeed = 10;
  EXPECT_EQ(rig.blur.maxSpeed, -5) << "nothing changes before a step";
  // After one step both limits are 0. That is an equal pair, so even 100 m/s gives no blur.
  rig.drive({0, 0, 100}, 1);
  EXPECT_EQ(rig.blur.maxSpeed, 0);
  EXPECT_EQ(rig.blur.minSpeed, 0) << "pulled down to the full speed";
  EXPECT_EQ(rig.blur.speedFactor, 0);
}

TEST(MotionBlurSpeed, NonFiniteLimitsGiveNoBlur) {
  BlurRig rig;
  // Comparisons with NaN are false, so a plain clamp can let it through into the factor. The speed
  // is 35 m/s because that gives 0.5 with the default limits, so a 0 here comes from the NaN.
  rig.blur.maxSpeed = std::numeric_limits<float>::quiet_NaN();
  rig.drive({0, 0, 35});
  EXPECT_EQ(rig.blur.speedFactor, 0);
}

// The pass, run by hand with images of a chosen size.
struct PassRig : BlurRig {
  RenderImage source{320, 180};
  RenderImage destination{320, 180};
  Material& material() {
    Material* m = blur.material();
    EXPECT_NE(m, nullptr);
    return *m;
  }
  // Runs the effect without stepping the engine, so it uses the speed factor left by the last
  // drive, or the initial one if there was none.
  void pass() { blur.onPostProcess(source, destination); }
};

TEST(MotionBlurPass, ShaderValuesAtHalfStrength) {
  PassRig rig;
  rig.drive({0, 0, 35});
  rig.pass();
  Material& m = rig.material();
  EXPECT_EQ(m.shader(), Shader::find("MotionBlurEdge"));
  // The share of the new frame is 1 - blurAmount * speedFactor = 1 - 0.8 * 0.5 = 0.6.
  EXPECT_NEAR(m.getFloat("_AccumOrig"), 0.6f, 1e-5f);
  EXPECT_EQ(m.getTexture("_MainTex"), rig.blur.accumTexture.get());
  EXPECT_FLOAT_EQ(m.getFloat("_TransitionCurve"), 1);
  // Radii 0.2 and 0.5 of a 180 px image: 18 px and 45 px from the centre (160, 90).
  Vec4 c = m.getVector("_CenterPos");
  EXPECT_FLOAT_EQ(c.x, 160);
  EXPECT_FLOAT_EQ(c.y, 90);
  // z is 1 / (outer - inner) and w is inner / (outer - inner), so distance * z - w runs from 0 at
  // 18 px to 1 at 45 px.
  EXPECT_FLOAT_EQ(c.z, 1.0f / 27);
  EXPECT_FLOAT_EQ(c.w, 18.0f / 27);
  Vec4 correction = Shader::getGlobalVector("_WindowsCorrection");
  EXPECT_EQ(correction, Vec4(320, 180, 0, 0));
}

TEST(MotionBlurPass, CentreOffsetsCurveAndRadiusClamps) {
  PassRig rig;
  rig.blur.centerOffsetX = 0.25f;
  rig.blur.centerOffsetY = -0.5f;
  rig.blur.transitionCurve = 2.5f;
  rig.blur.startRadius = -1;
  rig.blur.endRadius = 40;
  rig.pass();
  // The clamped radii are written back to the fields: -1 is raised to 0.01 and 40 lowered to 10.
  EXPECT_FLOAT_EQ(rig.blur.startRadius, 0.01f);
  EXPECT_FLOAT_EQ(rig.blur.endRadius, 10);
  Material& m = rig.material();
  Vec4 c = m.getVector("_CenterPos");
  // Offsets are fractions of the image size added to its middle: 320 * (0.5 + 0.25) = 240 and 180
  // * (0.5 - 0.5) = 0.
  EXPECT_FLOAT_EQ(c.x, 240);
  EXPECT_FLOAT_EQ(c.y, 0);
  // A radius is a fraction of half the image height, so the clamped ones are 0.9 px and 900 px.
  float inner = 0.01f * 180 * 0.5f, outer = 10.0f * 180 * 0.5f;
  EXPECT_FLOAT_EQ(c.z, 1 / (outer - inner));
  EXPECT_FLOAT_EQ(c.w, inner / (outer - inner));
  EXPECT_FLOAT_EQ(m.getFloat("_TransitionCurve"), 2.5f);
  EXPECT_FLOAT_EQ(m.getFloat("_AccumOrig"), 1) << "standing still: the new frame replaces the old";
}

TEST(MotionBlurPass, EqualRadiiPassTheirDivisionThrough) {
  PassRig rig;
  rig.blur.startRadius = rig.blur.endRadius = 0.3f;
  rig.pass();
  Vec4 c = rig.material().getVector("_CenterPos");
  // Both radii are 27 px, so 1 / 0 and 27 / 0 give positive infinity. The lower limit of 0.01 on
  // the start radius keeps w from becoming 0 / 0, which would be NaN.
  EXPECT_TRUE(std::isinf(c.z) && c.z > 0);
  EXPECT_TRUE(std::isinf(c.w) && c.w > 0);
}

TEST(MotionBlurPass, DebugViewSwitchesTheKeywords) {
  PassRig rig;
  rig.pass();
  EXPECT_TRUE(rig.material().isKeywordEnabled("MOTIONBLUREDGE_NORMAL"));
  EXPECT_FALSE(rig.material().isKeywordEnabled("MOTIONBLUREDGE_DEBUG"));
  // The keywords are chosen anew on every pass, so a change of the field takes effect without
  // rebuilding the material, and the keyword no longer wanted must be switched off.
  rig.blur.debugView = true;
  rig.pass();
  EXPECT_FALSE(rig.material().isKeywordEnabled("MOTIONBLUREDGE_NORMAL"));
  EXPECT_TRUE(rig.material().isKeywordEnabled("MOTIONBLUREDGE_DEBUG"));
  const Shader* s = Shader::find("MotionBlurEdge");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->hasKeyword("MOTIONBLUREDGE_NORMAL") && s->hasKeyword("MOTIONBLUREDGE_DEBUG"));
}

TEST(MotionBlurPass, AccumulationImageFollowsTheScreenSize) {
  PassRig rig;
  // The blit counter is global and keeps counting across tests, so only differences from this
  // value mean anything.
  long before = Graphics::blitCount();
  rig.pass();
  RenderImage* first = rig.blur.accumTexture.get();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width(), 320);
  EXPECT_EQ(first->height(), 180);
  EXPECT_EQ(first->depthBits(), 0);
  EXPECT_EQ(Graphics::blitCount() - before, 3) << "seed the history, blend, copy out";
  rig.pass();
  EXPECT_EQ(rig.blur.accumTexture.get(), first) << "same size: the history is kept";
  // The second pass adds two blits, blend and copy out, because a kept history needs no seeding: 3
  // + 2 = 5.
  EXPECT_EQ(Graphics::blitCount() - before, 5);

  // Only the source changes size. The destination stays at 320 x 180, which shows that the history
  // follows the source.
  rig.source.setSize(200, 100);
  rig.pass();
  ASSERT_NE(rig.blur.accumTexture, nullptr);
  EXPECT_EQ(rig.blur.accumTexture->width(), 200);
  EXPECT_EQ(rig.blur.accumTexture->height(), 100);
  EXPECT_EQ(rig.material().getTexture("_MainTex"), rig.blur.accumTexture.get());
  rig.source.setSize(200, 120);  // a change of height alone also starts over
  rig.pass();
  EXPECT_EQ(rig.blur.accumTexture->height(), 120);
}

TEST(MotionBlurPass, DisablingReleasesTheMaterialAndTheHistory) {
  PassRig rig;
  rig.pass();
  EXPECT_TRUE(rig.blur.hasMaterial());
  // Both are released inside this call, with no frame in between. The next pass after enabling has
  // to build them again.
  rig.blur.setEnabled(false);
  EXPECT_FALSE(rig.blur.hasMaterial());
  EXPECT_EQ(rig.blur.accumTexture, nullptr);
  rig.blur.setEnabled(true);
  rig.pass();
  EXPECT_NE(rig.blur.accumTexture, nullptr);
}

TEST(MotionBlurPass, UnknownShaderSwitchesTheEffectOffWithOneWarning) {
  PassRig rig;
  rig.blur.shader = "NoSuchShader";
  long before = Graphics::blitCount();
  rig.pass();
  // The step after the failed pass would bring a second warning if the effect were still running.
  rig.t.step();
  EXPECT_FALSE(rig.blur.enabled());
  EXPECT_EQ(Log::count(LogChannel::Warning,
                       "MotionBlurEdge on 'Camera': no shader named 'NoSuchShader' is registered; the effect is switched off"),
            1u);
  EXPECT_EQ(Graphics::blitCount() - before, 1) << "the frame passes through unchanged";
  EXPECT_EQ(rig.blur.accumTexture, nullptr);
}

}  // namespace
