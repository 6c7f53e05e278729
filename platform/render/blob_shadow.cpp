#include "platform/render/blob_shadow.h"

#include "platform/core/transform.h"
#include "platform/data/registry.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"

namespace platform {

SKIDLINE_REGISTER(BlobShadow, "BlobShadow") {
  r.field("size", &BlobShadow::size);
  r.field("opacity", &BlobShadow::opacity);
  r.field("maxDistance", &BlobShadow::maxDistance);
}

void BlobShadow::onLateFrame() {
  const Transform& self = transform();
  const Transform& owner = transform().root();
  Vec3 from = self.position() + Vec3{0, 1.0f, 0};
  size_t n = Physics::raycastNonAlloc(from, {0, -1, 0}, hits_, maxDistance + 1.0f, Physics::defaultRaycastLayers,
                                      QueryTriggerInteraction::Ignore);
  grounded_ = false;
  for (size_t i = 0; i < n; ++i) {
    const RaycastHit& h = hits_[i];
    if (h.transform && (h.transform == &owner || h.transform->isChildOf(owner))) continue;  // the car itself
    grounded_ = true;
    point_ = h.point;
    normal_ = h.normal;
    height_ = h.distance - 1.0f;
    break;
  }
}

float BlobShadow::strength() const {
  if (!grounded_) return 0;
  return opacity * clamp01(1.0f - height_ / std::max(maxDistance, 0.01f));
}

}  // namespace platform
