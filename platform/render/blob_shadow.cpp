#include "platform/render/blob_shadow.h"

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/data/registry.h"
#include "platform/math/mathf.h"
#include "platform/physics/physics.h"
#include "platform/render/render_system.h"

namespace platform {

SKIDLINE_REGISTER(BlobShadow, "BlobShadow") {
  r.field("size", &BlobShadow::size);
  r.field("opacity", &BlobShadow::opacity);
  r.field("maxDistance", &BlobShadow::maxDistance);
}

void BlobShadow::onLateFrame() {
  if (!drawn()) {
    stale_ = true;
    return;
  }
  findGround();
}

// A GPU renderer draws the patch; with the null renderer nobody does. An engine without any
// renderer (a test asking the shadow) counts as drawn, so the ground is found each frame there.
bool BlobShadow::drawn() {
  Engine& e = engine();
  if (e.systemCount() != systemsSeen_) {
    systemsSeen_ = e.systemCount();
    const RenderSystem* r = e.system<RenderSystem>();
    drawn_ = !r || r->hasGpu();
  }
  return drawn_;
}

void BlobShadow::findGround() const {
  // The ray starts inside the object's own body, which is left out of the query (testing a ray
  // from inside a box is the dearest case there is); the nearest hit left is the ground.
  Vec3 from = transform().position() + Vec3{0, 1.0f, 0};
  size_t n = Physics::raycastNonAlloc(from, {0, -1, 0}, hits_, maxDistance + 1.0f, Physics::defaultRaycastLayers,
                                      QueryTriggerInteraction::Ignore, &transform().root());
  stale_ = false;
  grounded_ = n > 0;
  if (!grounded_) return;
  const RaycastHit& h = hits_[0];
  point_ = h.point;
  normal_ = h.normal;
  height_ = h.distance - 1.0f;
}

float BlobShadow::strength() const {
  if (!grounded()) return 0;
  return opacity * clamp01(1.0f - height_ / std::max(maxDistance, 0.01f));
}

}  // namespace platform
