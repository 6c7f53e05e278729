/*
 * Notes in a routine's promise what it waits for, and turns an exception that escapes a routine
 * into a log error.
 */
#include "platform/core/routine.h"

#include <exception>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace platform {

// Rethrows to learn the type. Returning normally lets the routine reach its final suspend, so
// whoever resumed it sees no exception.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) { Log::error(std::string("A routine stopped with an error: ") + e.what()); } catch (...) {
    Log::error("A routine stopped with an unknown error");
  }
}

void RoutineWait::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  Engine& e = Engine::current();
  p.wait = kind;
  p.condition = condition;
  switch (kind) {
    case WaitKind::NextFrame: p.untilFrame = e.frameCount() + 1; break;
    // At frame 10, waitFrames(3) gives 13, and waitFrames(0) gives 11.
    case WaitKind::Frames: p.untilFrame = e.frameCount() + static_cast<long>(amount < 1 ? 1 : amount); break;
    case WaitKind::ScaledSeconds: p.untilTime = Time::time() + amount; break;
    case WaitKind::RealSeconds: p.untilTime = e.realtimeSinceStartup() + amount; break;
    // End-of-frame and condition waits have no deadline to store.
    default: break;
  }
}

}  // namespace platform
