/*
 * Each frame adds the pointer's movement to the object's local rotation, in the way axes selects.
 * Yaw is read back from the transform, while pitch is kept in rotationY, which carries over
 * between frames.
 */
#include "cameras/mouse_look.h"

#include "cameras/frozen_rotation.h"
#include "platform/data/registry.h"
#include "platform/input/input.h"
#include "platform/math/mathf.h"

using platform::Vec3;

void MouseLook::onStart() { cameras::freezeBodyRotation(gameObject()); }

void MouseLook::onFrame() {
  using platform::Input;
  platform::Transform& t = transform();
  // The limited value is what gets stored, so movement past a limit doesn't pile up: at 60,
  // pulling back lowers the pitch at once.
  auto addPitch = [&] { rotationY = platform::clamp(rotationY + Input::getAxis("Mouse Y") * sensitivityY, minimumY, maximumY); };
  switch (axes) {
    case RotationAxes::MouseXAndY: {
      float rotationX = t.localEulerAngles().y + Input::getAxis("Mouse X") * sensitivityX;
      addPitch();
      // The pitch is negated because a positive x angle tilts the view down; roll is reset to 0.
      t.setLocalEulerAngles({-rotationY, rotationX, 0});
      break;
    }
    case RotationAxes::MouseX: t.rotate(Vec3::up(), Input::getAxis("Mouse X") * sensitivityX, platform::Space::Self); break;
    default:  // MouseY, and any other authored value
      addPitch();
      t.setLocalEulerAngles({-rotationY, t.localEulerAngles().y, 0});
      break;
  }
}

SKIDLINE_ENUM(RotationAxes,
              {{"MouseXAndY", RotationAxes::MouseXAndY}, {"MouseX", RotationAxes::MouseX}, {"MouseY", RotationAxes::MouseY}});

SKIDLINE_REGISTER(MouseLook, "MouseLook") {
  r.field("axes", &MouseLook::axes);
  r.field("sensitivityX", &MouseLook::sensitivityX);
  r.field("sensitivityY", &MouseLook::sensitivityY);
  r.field("minimumY", &MouseLook::minimumY);
  r.field("maximumY", &MouseLook::maximumY);
}
