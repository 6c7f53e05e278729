#pragma once
// Turns its object with the pointer: yaw from "Mouse X", a limited pitch from "Mouse Y", or both.
#include "platform/core/component.h"

enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };

class MouseLook : public platform::Component {
 public:
  RotationAxes axes = RotationAxes::MouseXAndY;
  float sensitivityX = 15;  // degrees per unit of "Mouse X"
  float sensitivityY = 15;  // degrees per unit of "Mouse Y"
  float minimumY = -60;     // degrees
  float maximumY = 60;      // degrees

  void onStart() override;
  void onFrame() override;

  float pitch() const { return rotationY; }

 private:
  float rotationY = 0;  // accumulated pitch, degrees
};
