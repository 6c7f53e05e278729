#pragma once
// A soft dark patch on the ground under an object (a vehicle), drawn at quality levels without
// shadow maps so cars never float. It finds the ground below itself once per frame.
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

  bool grounded() const { return grounded_; }
  Vec3 groundPoint() const { return point_; }
  Vec3 groundNormal() const { return normal_; }
  // Fades as the object rises from the ground.
  float strength() const;

 private:
  bool grounded_ = false;
  Vec3 point_, normal_{0, 1, 0};
  float height_ = 0;
  std::vector<RaycastHit> hits_;
};

}  // namespace platform
