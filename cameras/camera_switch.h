#pragma once
// A three-way camera switch for on-screen buttons: each operation enables one of the three
// cameras and disables the other two, writing them in index order.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"

namespace platform {
class Camera;
}

class CMM : public platform::Component {
 public:
  std::vector<platform::Ref<platform::Camera>> cams;  // entries 0, 1 and 2 are used

  void MultipurposeCameraRig();  // camera 0
  void CameraB();                // camera 1
  void CameraF();                // camera 2

 private:
  void enableOnly(size_t chosen);
  bool warnedShort_ = false;
};
