#pragma once
// A soft dark patch on the ground under an object (a vehicle), drawn at quality levels without
// shadow maps so cars never float. It finds the ground below itself once per frame, late in the
// frame; where nothing draws (a headless run on the null renderer) only when asked.
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/physics_types.h"

namespace platform {

class BlobShadow : public Component {
 public:
  Vec2 size{2.2f, 4.6f};  // across and along the object, metres
  float opacity = 0.6f;
  float maxDistance = 4.0f;  // no patch when the ground is further below than this

  void onLateFrame() override;

  bool grounded() const {
    refresh();
    return grounded_;
  }
  Vec3 groundPoint() const {
    refresh();
    return point_;
  }
  Vec3 groundNormal() const {
    refresh();
    return normal_;
  }
  // Fades as the object rises from the ground.
  float strength() const;

 private:
  void refresh() const {
    if (stale_) findGround();
  }
  void findGround() const;
  bool drawn();

  mutable bool stale_ = true;
  mutable bool grounded_ = false;
  mutable Vec3 point_, normal_{0, 1, 0};
  mutable float height_ = 0;
  mutable std::vector<RaycastHit> hits_;
  size_t systemsSeen_ = 0;
  bool drawn_ = true;
};

}  // namespace platform
