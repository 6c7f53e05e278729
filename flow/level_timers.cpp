/*
 * Runs countdowns whose differences lie in data: each row at the end pairs a class with its
 * starting seconds and the names of the objects it switches off. The constructor turns those names
 * into pointers to members through one shared table, and onFrame follows the pointers on its own
 * instance once time is up. describe walks the same names to register the fields, so a name in the
 * row must match a table entry to have any effect.
 */
#include "flow/level_timers.h"

#include <cstring>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/registry.h"
#include "platform/math/mathf.h"
#include "platform/math/number_format.h"
#include "platform/ui/widgets.h"

namespace {
using C = CountdownTimer;
// Each entry points to a member, not to an object, so one table serves all timers. A field added
// to the class also needs an entry here, or slot() returns null for its name.
const std::pair<const char*, CountdownTimer::Slot> kSlots[] = {
    {"BallS", &C::BallS}, {"RI", &C::RI},   {"BR", &C::BR}, {"HD", &C::HD},     {"LF", &C::LF},     {"RH", &C::RH},
    {"CT", &C::CT},       {"CM", &C::CM},   {"RT", &C::RT}, {"CamB", &C::CamB}, {"CamM", &C::CamM}, {"CB", &C::CB},
    {"CB2", &C::CB2},     {"CB3", &C::CB3}, {"PS", &C::PS}, {"PS2", &C::PS2},   {"RD", &C::RD},     {"RD2", &C::RD2},
    {"E1", &C::E1},       {"E2", &C::E2},   {"E3", &C::E3}, {"E4", &C::E4},     {"E5", &C::E5},     {"E6", &C::E6},
    {"E7", &C::E7},       {"E8", &C::E8},   {"E9", &C::E9},
};
}  // namespace

// Keeps the row's address, so the row must outlive the timer. Slots are stored instead of objects
// because the references are still empty at this point; names without a slot are dropped here
// without a message.
CountdownTimer::CountdownTimer(const Row& row) : row_(&row), timeLeft(row.startTime) {
  for (const char* name : row.switchedOff)
    if (Slot s = slot(name)) switchedOff_.push_back(s);
}

CountdownTimer::Slot CountdownTimer::slot(const char* name) {
  for (auto& [n, s] : kSlots)
    if (std::strcmp(n, name) == 0) return s;
  return nullptr;
}

void CountdownTimer::onFrame() {
  timeLeft -= platform::Time::deltaTime();
  // Rounding affects the label alone. At 0.4 seconds it already reads 0, while the test below
  // still sees time left.
  float shown = static_cast<float>(platform::roundHalfEven(timeLeft));
  if (text) text->setText("Time Left:" + platform::formatNumber(shown));
  // Exactly 0 does not count as run out. timeLeft keeps falling and nothing latches the result, so
  // an object that other code switches back on goes off again at the next frame.
  if (timeLeft < 0) {
    // A reference the level left unset is skipped; the other switches still happen.
    if (Ball) Ball->setActive(true);
    for (Slot s : switchedOff_)
      if (platform::Object* o = (this->*s).get()) o->setActive(false);
  }
}

template <class T>
void CountdownTimer::describe(platform::TypeBuilder<T>& r, const Row& row) {
  r.field("text", &T::text);
  r.field("Ball", &T::Ball);
  for (const char* name : row.switchedOff) {
    // A name without a slot is logged and skipped, and the remaining names are still registered.
    if (Slot s = slot(name))
      r.field(name, s);
    else
      platform::Log::error(std::string("Countdown object '") + name + "' has no slot");
  }
}

// clang-format off
SKIDLINE_FAMILY_ROW(CountDown, CountdownTimer, 100, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "RT", "CamB", "CamM", "CB", "PS"})
SKIDLINE_FAMILY_ROW(CountDown1, CountdownTimer, 99, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2"})
SKIDLINE_FAMILY_ROW(CountDown10, CountdownTimer, 99, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "RD", "RD2"})
SKIDLINE_FAMILY_ROW(CountDown11, CountdownTimer, 320, {"BallS", "RI", "BR", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM"})
SKIDLINE_FAMILY_ROW(CountDown13, CountdownTimer, 159, {"BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "PS2", "E1", "E2", "E3", "E4", "E5", "E6"})
SKIDLINE_FAMILY_ROW(CountDown14, CountdownTimer, 152, {"BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3", "E4", "E5", "E6"})
SKIDLINE_FAMILY_ROW(CountDown15, CountdownTimer, 120, {"BallS", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "E1", "E2", "E3", "E4", "E5", "E6", "E7", "E8", "E9"})
SKIDLINE_FAMILY_ROW(CountDown19, CountdownTimer, 100, {"BallS", "RI", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3", "E4", "E5", "E6"})
SKIDLINE_FAMILY_ROW(CountDown2E, CountdownTimer, 180, {"BallS", "RI", "BR", "HD", "LF", "RH", "CM", "RT", "CamB", "CamM", "CB", "PS"})
SKIDLINE_FAMILY_ROW(CountDown4, CountdownTimer, 131, {"BallS", "RI", "BR", "HD", "LF", "RH", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3"})
SKIDLINE_FAMILY_ROW(CountDown4H, CountdownTimer, 299, {"BallS", "RI", "BR", "HD", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "E1", "E2", "E3", "E4", "E5", "E6"})
SKIDLINE_FAMILY_ROW(CountDown4T, CountdownTimer, 167, {"BallS", "RI", "BR", "HD", "LF", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS"})
SKIDLINE_FAMILY_ROW(CountDown9, CountdownTimer, 109, {"BallS", "RI", "BR", "HD", "RH", "CT", "CM", "RT", "CamB", "CamM", "CB", "PS", "CB2", "CB3", "E1", "E2", "E3"})
// clang-format on
