#pragma once
// Steering by tilting the device: SDL's sensor API reads the accelerometer and, while the player
// chose "tilt" for touch steering, holds the virtual "Horizontal" axis at the tilt (about 30
// degrees is full lock). Where the device has no accelerometer tilt steering is off.
#include "platform/core/engine.h"

namespace platform {

class MotionSensor {
 public:
  // Whether the device has an accelerometer the game can read.
  static bool available();
};

class MotionSensorSystem : public EngineSystem {
 public:
  MotionSensorSystem();
  ~MotionSensorSystem() override;
  MotionSensorSystem(const MotionSensorSystem&) = delete;
  MotionSensorSystem& operator=(const MotionSensorSystem&) = delete;

  void beginFrame() override;
  // Steering from gravity along the device's axes (m/s²): x across the screen.
  static float steeringFromGravity(float x, float y, float z);

 private:
  void* sensor_ = nullptr;  // SDL_Sensor
  bool ready_ = false;
  bool holding_ = false;
};

}  // namespace platform
