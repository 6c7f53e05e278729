#pragma once
// Routines: C++20 coroutines owned by a component that run across frames.
//   Routine blink() { while (true) { light.toggle(); co_await waitSeconds(0.5f); } }
//   startRoutine(blink());
// A routine runs at once up to its first wait. Waits in scaled seconds stand still while the
// game is paused; waitRealSeconds uses the real-time clock.
#include <coroutine>
#include <cstddef>
#include <functional>
#include <new>
#include <utility>

#include "platform/core/block_pool.h"

namespace platform {

enum class WaitKind { None, NextFrame, Frames, ScaledSeconds, RealSeconds, EndOfFrame, Condition };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    long untilFrame = 0;
    double untilTime = 0;  // s: game time, or for real-time waits time since startup
    std::function<bool()> condition;

    // Frames come from the block pool: a skid's routine each time a wheel slides, say, would
    // otherwise take heap memory mid-race.
    static void* operator new(std::size_t size) {
      if (void* p = poolAllocate(size)) return p;
      throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { poolRelease(p); }

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

 private:
  Handle handle_;
};

// Awaitables. Each sets what its routine waits for; the engine resumes it when that holds.
struct RoutineWait {
  WaitKind kind;
  double amount = 0;  // s to wait, or frames for frame waits
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

inline RoutineWait nextFrame() { return {WaitKind::NextFrame, 0, {}}; }
inline RoutineWait waitFrames(int n) { return {WaitKind::Frames, static_cast<double>(n), {}}; }
inline RoutineWait waitSeconds(double s) { return {WaitKind::ScaledSeconds, s, {}}; }
inline RoutineWait waitRealSeconds(double s) { return {WaitKind::RealSeconds, s, {}}; }
inline RoutineWait endOfFrame() { return {WaitKind::EndOfFrame, 0, {}}; }
inline RoutineWait waitUntil(std::function<bool()> cond) { return {WaitKind::Condition, 0, std::move(cond)}; }

}  // namespace platform
