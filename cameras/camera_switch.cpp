/*
 * Each button operation passes its index to enableOnly, which walks the first three entries of
 * cams, enables the one that matches and disables the others.
 */
#include "cameras/camera_switch.h"

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "platform/render/camera.h"

namespace {
constexpr size_t kSwitchedCameras = 3;
}

void CMM::MultipurposeCameraRig() { enableOnly(0); }
void CMM::CameraB() { enableOnly(1); }
void CMM::CameraF() { enableOnly(2); }

void CMM::enableOnly(size_t chosen) {
  // Entries that are missing or empty are passed over, so a short list cannot break a button.
  if (cams.size() < kSwitchedCameras && !warnedShort_) {
    warnedShort_ = true;
    platform::Log::warning("CMM on '" + name() + "': cams lists " + std::to_string(cams.size()) + " cameras, 3 are needed");
  }
  // Entries past the third are left as they are. With only two cameras listed, CameraF disables
  // both and enables none.
  for (size_t i = 0; i < kSwitchedCameras && i < cams.size(); ++i)
    if (platform::Camera* c = cams[i].get()) c->setEnabled(i == chosen);
}

SKIDLINE_REGISTER(CMM, "CMM") {
  r.field("cams", &CMM::cams);
  r.method("MultipurposeCameraRig", &CMM::MultipurposeCameraRig);
  r.method("CameraB", &CMM::CameraB);
  r.method("CameraF", &CMM::CameraF);
}
