/*
 * Checks and clamps rumble requests, records the last one and forwards it to the installed
 * backend, if any.
 */
#include "platform/input/gamepad.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
Gamepad::Backend* g_backend = nullptr;
Gamepad::Request g_last;
}  // namespace

void Gamepad::rumble(float strength, float seconds) {
  if (!std::isfinite(strength) || !std::isfinite(seconds) || seconds <= 0) return;
  strength = std::clamp(strength, 0.0f, 1.0f);
  // Recorded before the backend check and with the uncapped time: 5 seconds is kept as 5 but sent
  // as 2.
  g_last = {strength, seconds, g_last.count + 1};
  if (g_backend) g_backend->rumble(strength, std::min(seconds, 2.0f));
}

int Gamepad::connectedCount() { return g_backend ? g_backend->connectedCount() : 0; }
Gamepad::Request Gamepad::lastRumble() { return g_last; }
void Gamepad::setBackend(Backend* backend) { g_backend = backend; }

}  // namespace platform
