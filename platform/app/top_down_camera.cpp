#include "platform/app/top_down_camera.h"

#include "platform/data/registry.h"

namespace platform {

void TopDownCamera::onLateFrame() {
  // Late, so the target has moved for this frame already.
  if (!target) return;
  transform().setPositionAndRotation(target->position() + Vec3{0, height, 0}, Quat::euler(90, 0, 0));
}

SKIDLINE_REGISTER(TopDownCamera, "TopDownCamera") {
  r.field("target", &TopDownCamera::target);
  r.field("height", &TopDownCamera::height);
}

}  // namespace platform
