#pragma once
// A physics scene with input for camera tests: frames of one 0.02 s fixed step each, named axes
// and buttons fed through the input system's overrides, and helpers for angles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/input/input_system.h"
#include "platform/math/mathf.h"
#include "platform/render/camera.h"
#include "support/physics_scene.h"
#include "support/test_engine.h"

namespace test {

struct CameraRig : PhysicsScene {
  CameraRig() : input(engine.addSystem(std::make_unique<platform::InputSystem>())) {
    platform::Log::setEcho(false);
    platform::Log::clear();
  }
  void axis(const std::string& name, float value) { input.setAxisOverride(name, value); }
  void button(const std::string& name, bool down) { input.setButtonOverride(name, down); }
  // An object carrying a camera, at a position and Euler rotation.
  platform::Object& cameraObject(const std::string& name, platform::Vec3 position, platform::Vec3 euler = {}) {
    platform::Object& o = object(name, position);
    o.transform().setEulerAngles(euler);
    o.addComponent<platform::Camera>();
    return o;
  }
  platform::InputSystem& input;
};

// Signed shortest difference b - a in degrees.
inline float turn(float a, float b) { return platform::deltaAngle(a, b); }

inline float horizontalDistance(platform::Vec3 a, platform::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace test
