#pragma once
// Contacts of capsules, cylinders, cones and convex hulls with large boxes (internal to
// platform/physics). Bullet finds them by an iterative search over both whole shapes; against a
// ground slab kilometres across its answer is centimetres off, and a rag doll's limb lying on
// such a slab sinks ten centimetres into it. Here the search runs against the part of the box
// round the smaller shape, which has the same faces there and a size the search handles. Such
// contacts are also kept from a little way off, so a thin limb swung fast at the ground stops on
// it rather than a step's travel inside.
#include <memory>

#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include "platform/physics/bullet_state.h"

namespace platform {

class LargeBoxContacts {
 public:
  LargeBoxContacts();
  ~LargeBoxContacts();
  // Takes over those pairs in `dispatcher`, which must not outlive this.
  void registerWith(btCollisionDispatcher& dispatcher);

 private:
  struct Create;
  btGjkEpaPenetrationDepthSolver depth_;
  std::unique_ptr<Create> create_;
};

}  // namespace platform
