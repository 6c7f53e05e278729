/*
 * Feeds device tilt into the virtual "Horizontal" axis. The system opens an accelerometer when it
 * is constructed; each frame it either samples gravity and holds the axis under its own source id,
 * or lets go once the player's setting is no longer "tilt". Availability lives in file-level state
 * that follows the newest system.
 */
#include "platform/input/motion_sensor.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/app/engine_setup.h"
#include "platform/data/player_settings.h"
#include "platform/input/virtual_input.h"

namespace platform {

namespace {

MotionSensorSystem* g_system = nullptr;
bool g_available = false;
constexpr VirtualInput::SourceId kTiltSource = 0x7117;  // any id no widget uses
constexpr float kFullLockDegrees = 30;

// Runs during static initialization; headless runs get no motion system.
const bool registered = registerSystemFactory(SystemOrder::Input, [](Engine& engine, const RunOptions& options) {
  if (!options.headless) engine.addSystem(std::make_unique<MotionSensorSystem>());
});

}  // namespace

bool MotionSensor::available() { return g_system && g_available; }

MotionSensorSystem::MotionSensorSystem() {
  g_system = this;
  g_available = false;
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0) return;
  ready_ = true;
  // Stops at the first accelerometer that opens; one that fails to open leaves sensor_ null and
  // the search goes on.
  for (int i = 0; i < SDL_NumSensors() && !sensor_; ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) sensor_ = SDL_SensorOpen(i);
  g_available = sensor_ != nullptr;
}

MotionSensorSystem::~MotionSensorSystem() {
  if (holding_) VirtualInput::releaseTouchAxis(kTiltSource);
  if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
  // Only a successful init is paired with a quit.
  if (ready_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
  // A newer system may have taken over the globals, so only their current owner clears them.
  if (g_system == this) {
    g_system = nullptr;
    g_available = false;
  }
}

float MotionSensorSystem::steeringFromGravity(float x, float y, float z) {
  float g = std::sqrt(x * x + y * y + z * z);
  // Written as a negation so that a NaN length also returns 0.
  if (!(g > 0.1f)) return 0;  // free fall or no reading
  // Dividing by the length makes the result depend on direction only: x = 4.9 of g = 9.8 gives
  // asin(0.5) = 30 degrees, which is full lock, 1. The clamp keeps rounding from pushing asin out
  // of its domain.
  float degrees = std::asin(std::clamp(x / g, -1.0f, 1.0f)) * 57.29578f;
  return std::clamp(degrees / kFullLockDegrees, -1.0f, 1.0f);
}

void MotionSensorSystem::beginFrame() {
  bool tilt = sensor_ && PlayerSettings::instance().getString("touchSteering") == "tilt";
  if (!tilt) {
    if (holding_) VirtualInput::releaseTouchAxis(kTiltSource);
    holding_ = false;
    return;
  }
  SDL_SensorUpdate();
  float data[3] = {0, 0, 0};
  // A failed read leaves the axis at the value set last.
  if (SDL_SensorGetData(static_cast<SDL_Sensor*>(sensor_), data, 3) != 0) return;
  VirtualInput::setTouchAxis(kTiltSource, "Horizontal", steeringFromGravity(data[0], data[1], data[2]));
  holding_ = true;
}

}  // namespace platform
