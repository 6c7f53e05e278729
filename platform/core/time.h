#pragma once
// Game time as components read it. Values come from the running engine.
namespace platform {

class Time {
 public:
  // Scaled frame time; inside a fixed step it reads the step length.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void setFixedDeltaTime(float dt);
  static float timeScale();
  static void setTimeScale(float scale);
  static float maximumDeltaTime();
  // Scaled game time since start (inside a fixed step: the time of that step).
  static double time();
  static double unscaledTime();
  static double timeSinceLevelLoad();
  static double realtimeSinceStartup();
  static long frameCount();
  static bool inFixedStep();
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
  static int vSyncCount();
  static void setVSyncCount(int count);
};

// Where real time comes from: the wall clock in a window, a simulated clock in headless runs.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double now() = 0;
  virtual void sleepFor(double seconds) = 0;
};

class RealClock : public Clock {
 public:
  RealClock();
  double now() override;
  void sleepFor(double seconds) override;

 private:
  double start_;  // s on the steady clock at construction
};

class SimulatedClock : public Clock {
 public:
  double now() override { return now_; }
  void sleepFor(double seconds) override {
    if (seconds > 0) now_ += seconds;
  }
  void advance(double seconds) {
    if (seconds > 0) now_ += seconds;
  }

 private:
  double now_ = 0;  // s
};

}  // namespace platform
