#include "platform/physics/large_box_contacts.h"

#include <algorithm>

namespace platform {

namespace {

// Boxes up to this half size keep Bullet's own search (its error is well under a millimetre).
constexpr btScalar kLargeHalfSize = 20;
// Room round the smaller shape's bounds that the part of the box keeps, at least.
constexpr btScalar kMinRoom = 0.5f;
// How far from the slab contacts are kept: the solver lets a shape close such a gap in one step
// and no more, so a limb swinging fast at the ground stops on it instead of a step's travel in.
constexpr btScalar kLookAhead = 0.15f;

bool isBox(const btCollisionObjectWrapper* w) { return w->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE; }

class PatchAlgorithm : public btConvexConvexAlgorithm {
 public:
  using btConvexConvexAlgorithm::btConvexConvexAlgorithm;

  void processCollision(const btCollisionObjectWrapper* w0, const btCollisionObjectWrapper* w1, const btDispatcherInfo& info,
                        btManifoldResult* out) override {
    const bool boxFirst = isBox(w0);
    const btCollisionObjectWrapper* boxWrap = boxFirst ? w0 : w1;
    const btCollisionObjectWrapper* other = boxFirst ? w1 : w0;
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    const btVector3 half = box->getHalfExtentsWithMargin();
    if (half[half.maxAxis()] <= kLargeHalfSize) {
      btConvexConvexAlgorithm::processCollision(w0, w1, info, out);
      return;
    }
    // The other shape's bounds in the box's frame, with room round them.
    const btTransform& boxT = boxWrap->getWorldTransform();
    btVector3 lo, hi;
    other->getCollisionShape()->getAabb(boxT.inverseTimes(other->getWorldTransform()), lo, hi);
    const btVector3 extent = hi - lo;
    const btScalar room = std::max(kMinRoom, extent[extent.maxAxis()]);
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::max(lo[i] - room, -half[i]);
      hi[i] = std::min(hi[i] + room, half[i]);
      if (lo[i] >= hi[i]) {  // apart: nothing to find
        btConvexConvexAlgorithm::processCollision(w0, w1, info, out);
        return;
      }
    }
    btBoxShape part((hi - lo) * 0.5f);
    part.setMargin(box->getMargin());
    const btTransform partT = boxT * btTransform(btQuaternion::getIdentity(), (hi + lo) * 0.5f);
    btCollisionObjectWrapper partWrap(boxWrap->m_parent, &part, boxWrap->getCollisionObject(), partT, boxWrap->m_partId,
                                      boxWrap->m_index);
    btConvexConvexAlgorithm::processCollision(boxFirst ? &partWrap : w0, boxFirst ? w1 : &partWrap, info, out);
    if (btPersistentManifold* m = out->getPersistentManifold())
      if (m->getContactBreakingThreshold() < kLookAhead) m->setContactBreakingThreshold(kLookAhead);
  }
};

}  // namespace

struct LargeBoxContacts::Create : btConvexConvexAlgorithm::CreateFunc {
  using btConvexConvexAlgorithm::CreateFunc::CreateFunc;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* w0,
                                                 const btCollisionObjectWrapper* w1) override {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(PatchAlgorithm));
    return new (mem)
        PatchAlgorithm(ci.m_manifold, ci, w0, w1, m_pdSolver, m_numPerturbationIterations, m_minimumPointsPerturbationThreshold);
  }
};

LargeBoxContacts::LargeBoxContacts() : create_(std::make_unique<Create>(&depth_)) {}
LargeBoxContacts::~LargeBoxContacts() = default;

void LargeBoxContacts::registerWith(btCollisionDispatcher& dispatcher) {
  for (int shape : {CAPSULE_SHAPE_PROXYTYPE, CYLINDER_SHAPE_PROXYTYPE, CONE_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE}) {
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, shape, create_.get());
    dispatcher.registerCollisionCreateFunc(shape, BOX_SHAPE_PROXYTYPE, create_.get());  // either way round
  }
}

}  // namespace platform
