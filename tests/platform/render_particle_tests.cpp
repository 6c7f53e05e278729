// Particle emitters: emission over time, emit, play and stop, lifetimes and the particle budget.
#include <gtest/gtest.h>

#include "platform/render/particle_emitter.h"
#include "platform/render/quality_settings.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

// Runs emitters in a test engine at 0.1 s a step, so ten steps make one second and expected counts
// follow from rate times time. The quality level supplies the particle budget and is global, so it
// is put back to built-in level 3 both before and after each test.
struct Emitters : ::testing::Test {
  test::TestEngine t{0.1};
  void SetUp() override { QualitySettings::setLevels(QualitySettings::builtInLevels(), 3); }
  void TearDown() override { QualitySettings::setLevels(QualitySettings::builtInLevels(), 3); }
  // The fields are set after the component is added but before the first step, so the tests count
  // on playOnStart being looked at no earlier than that step.
  ParticleEmitter& make(float rate = 10, bool playOnStart = true) {
    auto& e = t.engine.createObject("Smoke").addComponent<ParticleEmitter>();
    e.rate = rate;
    e.playOnStart = playOnStart;
    return e;
  }
};

TEST_F(Emitters, EmitsAtItsRateWhilePlaying) {
  auto& e = make(20);
  // A lifetime far longer than the run means no particle dies, so the live count equals the number
  // emitted: 20 a second for one second, give or take 2 for rounding at the step edges.
  e.lifetime = 100;
  t.step(10);  // one second
  EXPECT_TRUE(e.isPlaying());
  EXPECT_NEAR(e.particleCount(), 20, 2);
  e.stop();
  int n = e.particleCount();
  t.step(5);
  EXPECT_FALSE(e.isPlaying());
  EXPECT_EQ(e.particleCount(), n) << "live particles finish their lives";
}

TEST_F(Emitters, EmissionRateCanBeSwitchedOffAndOn) {
  // At rate 0 the emitter plays but emits nothing, so what appears later comes from the new rate:
  // 50 a second for ten steps of 0.1 s.
  auto& e = make(0);
  e.lifetime = 100;
  t.step(10);
  EXPECT_EQ(e.particleCount(), 0);
  e.setEmissionRate(50);
  t.step(10);
  EXPECT_NEAR(e.particleCount(), 50, 2);
  e.setEmissionEnabled(false);
  int n = e.particleCount();
  t.step(10);
  EXPECT_EQ(e.particleCount(), n);
}

TEST_F(Emitters, PlayOnStartOffWaitsForPlay) {
  auto& e = make(10, false);
  t.step(5);
  EXPECT_FALSE(e.isPlaying());
  EXPECT_EQ(e.particleCount(), 0);
  e.emit(7);  // emit works while stopped
  EXPECT_EQ(e.particleCount(), 7);
  e.play();
  EXPECT_TRUE(e.isPlaying());
}

TEST_F(Emitters, ParticlesDieAfterTheirLifetimeAndMoveAlongForward) {
  // Rate 0 leaves only the three particles from emit(), and a cone angle of 0 sends them straight
  // along forward.
  auto& e = make(0);
  e.lifetime = 0.5f;
  e.startSpeed = 4;
  e.coneAngle = 0;
  e.transform().setEulerAngles({0, 90, 0});  // forward is +x
  e.emit(3);
  // Two steps are 0.2 s, and at speed 4 that is 0.8 m along x. The four steps further down bring
  // the age to 0.6 s, past the 0.5 s lifetime.
  t.step(2);
  ASSERT_EQ(e.particleCount(), 3);
  EXPECT_NEAR(e.particles()[0].position.x, 0.8f, 1e-3f);
  EXPECT_NEAR(e.particles()[0].position.z, 0, 1e-3f);
  t.step(4);
  EXPECT_EQ(e.particleCount(), 0);
}

TEST_F(Emitters, TheBudgetLimitsAllEmittersTogether) {
  auto levels = QualitySettings::builtInLevels();
  levels[0].particleBudget = 30;
  QualitySettings::setLevels(levels, 0);
  auto& a = make(0);
  auto& b = make(0);
  a.lifetime = b.lifetime = 100;
  a.emit(20);
  // The budget of 30 is shared: 20 are already live, so only 10 of these 20 fit.
  b.emit(20);
  EXPECT_EQ(a.particleCount(), 20);
  EXPECT_EQ(b.particleCount(), 10);
  EXPECT_EQ(ParticleEmitter::liveParticles(), 30);
  t.engine.destroy(a.gameObject());
  // The count is read after a step, once the destroyed emitter's 20 particles have gone: 30 - 20 =
  // 10.
  t.step();
  EXPECT_EQ(ParticleEmitter::liveParticles(), 10);
}

TEST_F(Emitters, HostileValuesDoNothingHarmful) {
  auto& e = make(std::numeric_limits<float>::infinity());
  e.lifetime = NAN;
  e.startSpeed = NAN;
  e.startSize = -1;
  t.step(3);
  e.emit(-5);
  e.emit(1 << 30);
  EXPECT_EQ(e.particleCount(), 0) << "a lifetime that is not a number gives no particles";
  // A usable lifetime lets particles be born while the speed is still NaN and the size still -1,
  // so the loop below can check that neither value reaches a particle. The budget must cut the
  // request of over a billion.
  e.lifetime = 1;
  e.emit(1 << 30);
  EXPECT_LE(e.particleCount(), ParticleEmitter::particleBudget());
  for (auto& p : e.particles()) {
    EXPECT_TRUE(p.position.isFinite());
    EXPECT_GE(p.size, 0);
  }
}

}  // namespace
