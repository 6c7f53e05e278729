// What the sound device really plays, rendered through OpenAL Soft's loopback device: looping
// clips sound, pitch 2 plays an octave up, mute and stop silence a source, distance fades it.
// Skipped where the OpenAL build has no loopback devices.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/openal_backend.h"
#include "support/test_engine.h"

using namespace platform;

namespace {

// The tests render the device's mix into memory and measure it, rms() giving the loudness and
// dominantFrequency() the pitch. A change to a source reaches the device only when the engine
// steps, so the usual order is change, step, render a short block to let the change settle, then
// render the block to measure. The device's time moves by rendering and the engine's by stepping,
// so a long render needs no further steps. This rate both opens the device and turns FFT bins into
// hertz.
constexpr int kRate = 44100;

// The strongest frequency of a mono signal: a Hann-windowed FFT with a parabola through the peak.
double dominantFrequency(const std::vector<float>& signal) {
  // The FFT below needs a power of two, so the tail beyond the largest one that fits is ignored:
  // 65536 samples are used whole, 40000 would be cut to 32768. The signal needs at least four
  // samples, or the peak has no right neighbour.
  size_t n = 1;
  while (n * 2 <= signal.size()) n *= 2;
  std::vector<std::complex<double>> a(n);
  // The window fades both ends to zero, so a tone that does not fit a whole number of periods
  // spreads less into other bins.
  for (size_t i = 0; i < n; ++i)
    a[i] = signal[i] * (0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(n - 1)));
  // Puts each sample at the index with its bits reversed, as the in-place passes below expect: for
  // n = 8, index 1 (001) changes places with 4 (100). The test i < j swaps a pair once and not
  // back again.
  for (size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 points into one of len points, until a
  // single one covers the signal.
  for (size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w(std::cos(-2 * M_PI / static_cast<double>(len)), std::sin(-2 * M_PI / static_cast<double>(len)));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1);
      for (size_t k = 0; k < len / 2; ++k, wk *= w) {
        // Both values are copied first, because the next two lines overwrite their places.
        auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  // Bin 0 is only the constant offset, and for a real signal the upper half mirrors the lower.
  // Starting at 1 also keeps peak - 1 in range.
  size_t peak = 1;
  for (size_t k = 1; k < n / 2; ++k)
    if (std::abs(a[k]) > std::abs(a[peak])) peak = k;
  double l = std::abs(a[peak - 1]), c = std::abs(a[peak]), r = std::abs(a[peak + 1]);
  // The top of the parabola through three bins, as a fraction of a bin: heights 1, 3, 2 give 0.5 *
  // -1 / -3, about 0.17 towards the higher right side. Three equal heights would divide by zero
  // and count as no shift.
  double shift = (l - 2 * c + r) != 0 ? 0.5 * (l - r) / (l - 2 * c + r) : 0;
  return (static_cast<double>(peak) + shift) * kRate / static_cast<double>(n);
}

double rms(const std::vector<float>& s) {
  double e = 0;
  for (float v : s) e += static_cast<double>(v) * v;
  return s.empty() ? 0 : std::sqrt(e / static_cast<double>(s.size()));
}

// An engine whose audio system plays into a loopback device. If none opens, device stays null and
// error says why, so each test checks that before it goes on.
struct Loopback {
  test::TestEngine t{0.02};
  OpenAlBackend* device = nullptr;
  std::string error;

  Loopback() {
    auto backend = openLoopbackAudioDevice(kRate, error);
    if (!backend) return;
    // The audio system takes the backend over, so this pointer is kept first; it is valid as long
    // as the engine holds that system.
    device = backend.get();
    t.engine.addSystem(std::make_unique<AudioSystem>(t.engine, std::move(backend)));
    t.engine.createObject("Camera").setTag("MainCamera");
  }
  // Mono mix of the next `frames` frames the device plays.
  std::vector<float> render(int frames) {
    std::vector<float> stereo(static_cast<size_t>(frames) * 2);
    device->renderSamples(stereo.data(), frames);
    std::vector<float> mono(static_cast<size_t>(frames));
    // The device writes left and right in turn, so frame i is at 2i and 2i + 1.
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
  }
  AudioSource& source(const std::string& clip, bool spatial = false) {
    auto& s = t.engine.createObject(clip).addComponent<AudioSource>();
    s.clip = AudioClip::named(clip);
    // Looping keeps the sound going however many frames are rendered.
    s.loop = true;
    s.spatial = spatial;
    return s;
  }
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would end
// only the helper and the test would run on.
#define SKIP_WITHOUT_LOOPBACK(lb) \
  if (!(lb).device) GTEST_SKIP() << "no OpenAL loopback device: " << (lb).error

}  // namespace

TEST(AudioLoopback, PitchTwoDoublesTheDominantFrequency) {
  struct Case {
    const char* clip;
    double expected;  // the clip's strongest frequency at pitch 1
  } cases[] = {{"beep", 440}, {"engine_low", 40}, {"engine_high", 120}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    // A fresh device for each clip, so that the one before is not in the mix.
    Loopback lb;
    SKIP_WITHOUT_LOOPBACK(lb);
    auto& s = lb.source(c.clip);
    s.play();
    lb.t.step();
    lb.render(2048);  // past the start
    auto normal = lb.render(65536);
    EXPECT_GT(rms(normal), 0.05) << "a looping clip is heard";
    double f1 = dominantFrequency(normal);
    EXPECT_NEAR(f1, c.expected, c.expected * 0.05);

    s.pitch = 2;
    lb.t.step();
    lb.render(2048);
    double f2 = dominantFrequency(lb.render(65536));
    EXPECT_NEAR(f2 / f1, 2.0, 0.1) << f1 << " Hz became " << f2 << " Hz";
  }
}

TEST(AudioLoopback, MuteStopAndVolumeSilenceASource) {
  Loopback lb;
  SKIP_WITHOUT_LOOPBACK(lb);
  auto& s = lb.source("rumble");
  s.play();
  lb.t.step();
  lb.render(1024);
  double full = rms(lb.render(8192));
  ASSERT_GT(full, 0.05);
  s.volume = 0.25f;
  lb.t.step();
  lb.render(1024);
  // Loudness scales in line with volume, so a quarter of the volume gives a quarter of the rms.
  EXPECT_NEAR(rms(lb.render(8192)) / full, 0.25, 0.05);
  s.mute = true;
  lb.t.step();
  lb.render(1024);
  EXPECT_LT(rms(lb.render(8192)), 1e-4);
  EXPECT_TRUE(s.isPlaying());
  // Unmuted first, so that the silence measured below can come only from stop().
  s.mute = false;
  s.stop();
  lb.t.step();
  lb.render(1024);
  EXPECT_LT(rms(lb.render(8192)), 1e-4);
}

TEST(AudioLoopback, OneShotsSoundOnTopOfAStoppedSource) {
  Loopback lb;
  SKIP_WITHOUT_LOOPBACK(lb);
  auto& s = lb.source("beep");
  s.playOneShot(AudioClip::named("crash"));
  lb.t.step();
  EXPECT_GT(rms(lb.render(4096)), 0.05);
  // Two seconds of sound, rendered in one go and thrown away.
  lb.render(kRate * 2);  // the 1.2 s crash is over
  EXPECT_LT(rms(lb.render(4096)), 1e-4);
}

TEST(AudioLoopback, DistanceFadesSpatialSources) {
  Loopback lb;
  SKIP_WITHOUT_LOOPBACK(lb);
  auto& s = lb.source("beep", true);
  // Beyond this distance the gain is minDistance / distance: full at 1 m and 1/40 at 40 m.
  s.minDistance = 1;
  s.gameObject().transform().setPosition({0, 0, 1});
  s.play();
  lb.t.step();
  lb.render(1024);
  double near = rms(lb.render(8192));
  s.gameObject().transform().setPosition({0, 0, 40});
  lb.t.step();
  lb.render(1024);
  double far = rms(lb.render(8192));
  EXPECT_GT(near, 0.05);
  EXPECT_NEAR(far / near, 1.0 / 40, 0.02) << "inverse-distance fall-off beyond minDistance";
}

TEST(AudioLoopback, PanningFollowsTheListenersFacing) {
  struct Case {
    float sourceX;
    float listenerYaw;  // degrees about up
    bool rightLouder;
  } cases[] = {{5, 0, true}, {-5, 0, false}, {5, 180, false}, {-5, 180, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "source x " << c.sourceX << ", listener turned " << c.listenerYaw);
    Loopback lb;
    SKIP_WITHOUT_LOOPBACK(lb);
    // Turning the listener by 180 degrees swaps the ears while the source stays put, so a source
    // at x 5 is then louder on the left.
    lb.t.engine.findWithTag("MainCamera")->transform().setEulerAngles({0, c.listenerYaw, 0});
    auto& s = lb.source("beep", true);
    s.gameObject().transform().setPosition({c.sourceX, 0, 0});
    s.play();
    lb.t.step();
    std::vector<float> stereo(2 * 8192);
    // Rendered straight from the device, since render() would mix the two sides together. The
    // second call overwrites this settling block.
    lb.device->renderSamples(stereo.data(), 1024);
    lb.device->renderSamples(stereo.data(), 8192);
    double left = 0, right = 0;
    for (size_t i = 0; i < stereo.size(); i += 2) {
      left += stereo[i] * stereo[i];
      right += stereo[i + 1] * stereo[i + 1];
    }
    // These are sums of squares, so twice as much means about 1.4 times the amplitude.
    EXPECT_GT(c.rightLouder ? right : left, 2 * (c.rightLouder ? left : right));
  }
}

TEST(AudioLoopback, DopplerLevelScalesThePitchShiftOfAnApproachingSource) {
  struct Case {
    float dopplerLevel;
    double expectedRatio;  // 20 m/s towards the listener: 343.3 / (343.3 - 20)
  } cases[] = {{1, 343.3 / 323.3}, {0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "doppler level " << c.dopplerLevel);
    Loopback lb;
    SKIP_WITHOUT_LOOPBACK(lb);
    auto& s = lb.source("beep", true);
    s.dopplerLevel = c.dopplerLevel;
    // Keeps the source loud enough to measure at 30 m, where it still has two thirds of its gain.
    s.minDistance = 20;
    Transform& tr = s.gameObject().transform();
    tr.setPosition({0, 0, 30});
    s.play();
    // The speed comes from the move between two steps, so this one records the starting place.
    lb.t.step();
    tr.translate({0, 0, -0.4f});  // 0.4 m in a 0.02 s frame
    lb.t.step();
    double f = dominantFrequency(lb.render(32768));
    // With the full effect 440 Hz rises to about 467 Hz; the tolerance of 0.01 is 4.4 Hz.
    EXPECT_NEAR(f / 440.0, c.expectedRatio, 0.01) << f << " Hz";
  }
}
