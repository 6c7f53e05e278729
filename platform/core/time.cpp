#include "platform/core/time.h"

#include <chrono>
#include <thread>

#include "platform/core/engine.h"

namespace platform {

namespace {
// Without a running engine (e.g. a value read at static initialisation) time reads as zero.
const TimeState& ts() {
  static const TimeState idle;
  Engine* e = Engine::currentOrNull();
  return e ? e->time() : idle;
}
// Without an engine, setters write to this one shared fallback, and getters read it back until an
// engine becomes current.
TimeSettings& settings() {
  static TimeSettings idle;
  Engine* e = Engine::currentOrNull();
  return e ? e->timeSettings() : idle;
}
}  // namespace

float Time::deltaTime() { return ts().inFixedStep ? settings().fixedDeltaTime : ts().deltaTime; }
float Time::unscaledDeltaTime() { return ts().inFixedStep ? settings().fixedDeltaTime : ts().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return settings().fixedDeltaTime; }
// A value outside the range leaves the old step in place: 0.0001 is taken, 10 is not. NaN fails
// both comparisons and is ignored too.
void Time::setFixedDeltaTime(float dt) {
  if (dt >= 0.0001f && dt < 10.0f) settings().fixedDeltaTime = dt;
}
float Time::timeScale() { return settings().timeScale; }
void Time::setTimeScale(float s) {
  if (s >= 0 && s <= 100) settings().timeScale = s;
}
float Time::maximumDeltaTime() { return settings().maximumDeltaTime; }
double Time::time() { return ts().inFixedStep ? ts().fixedTime : ts().time; }
double Time::unscaledTime() { return ts().unscaledTime; }
// time() switches to the fixed clock inside a step, so this does as well.
double Time::timeSinceLevelLoad() { return time() - ts().sceneLoadTime; }
double Time::realtimeSinceStartup() {
  Engine* e = Engine::currentOrNull();
  return e ? e->realtimeSinceStartup() : 0.0;
}
long Time::frameCount() { return ts().frameCount; }
bool Time::inFixedStep() { return ts().inFixedStep; }
int Time::targetFrameRate() { return settings().targetFrameRate; }
void Time::setTargetFrameRate(int fps) { settings().targetFrameRate = fps; }
int Time::vSyncCount() { return settings().vSyncCount; }
// Clamps where the setters above ignore: -1 becomes 0 and 9 becomes 4.
void Time::setVSyncCount(int c) { settings().vSyncCount = c < 0 ? 0 : (c > 4 ? 4 : c); }

RealClock::RealClock() : start_(0) { start_ = now(); }

double RealClock::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleepFor(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace platform
