#pragma once
// The follow camera: trails one shared target at a set horizontal distance and height, keeping its
// bearing around the target, and swings round behind the target while "Fire2" is held. It aims
// at the target and tilts up when the target would show too high on screen. It runs in the late
// step, after the frame's movement, on an object that carries a camera. The player's camera
// options scale the distance and shift the camera's authored field of view.
#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

class SmoothCameraFollow : public platform::Component {
 public:
  float distance = 4;                          // metres, horizontal
  float height = 1;                            // metres above the target centre
  float smoothLag = 0.2f;                      // seconds
  float maxSpeed = 10;                         // metres per second
  float snapLag = 0.3f;                        // seconds
  float clampHeadPositionScreenSpace = 0.75f;  // highest viewport height of the target centre

  // One target for every follow camera; it outlives scene changes (the reference reads empty once
  // its object is gone). SetTarget is the operation bindings call; setSharedTarget needs no camera.
  void SetTarget(platform::Transform& t) { setSharedTarget(t); }
  static void setSharedTarget(platform::Transform& t);
  static platform::Transform* currentTarget() { return target.get(); }

  void onLateFrame() override;

  // One camera update and its steps.
  void Apply();
  void ApplySnapping(platform::Vec3 targetCenter);
  void ApplyPositionDamping(platform::Vec3 targetCenter);
  void SetUpRotation(platform::Vec3 centerPos);
  // Absolute difference of two angles after wrapping each into 0..360 (so 359 and 1 are 358 apart).
  static float AngleDistance(float a, float b);

  bool snapping() const { return isSnapping; }

 private:
  static platform::Ref<platform::Transform> target;
  float playerDistance() const;
  bool isSnapping = false;
  float authoredFieldOfView_ = -1;  // the camera's own, before the player's change (-1: not read yet)
  // Carried smoothing velocities: x the x position (normal) or the yaw (snapping); y the height;
  // z the z position (normal) or the distance (snapping).
  platform::Vec3 velocity;
  float targetHeight = 100000;
};
