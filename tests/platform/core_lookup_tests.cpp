// Look-ups by component type from the engine's per-type lists, and world transforms kept between
// changes: both must answer exactly as a fresh search and a fresh walk up the parent chain would.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "tests/support/test_engine.h"

using namespace platform;

namespace {

struct Part : Component {};
struct Wheel : Part {};
struct Other : Component {};

std::vector<Part*> parts(Engine& e, bool includeInactive = false) { return e.findObjectsOfType<Part>(includeInactive); }

}  // namespace

TEST(TypeLookups, FollowSceneOrderAndKeepUpWithAttachDestroyAndActivation) {
  test::TestEngine t;
  Object& a = t.engine.createObject("A");
  Object& b = t.engine.createObject("B");
  Part& pb = b.addComponent<Part>();
  EXPECT_EQ(parts(t.engine), std::vector<Part*>{&pb});  // the list is made on first use

  // Attached later to an older object: still listed in object order, and a kind of Part counts.
  Wheel& wa = a.addComponent<Wheel>();
  a.addComponent<Other>();
  Part& pa = a.addComponent<Part>();
  EXPECT_EQ(parts(t.engine), (std::vector<Part*>{&wa, &pa, &pb}));
  EXPECT_EQ(t.engine.findObjectOfType<Part>(), &wa);
  EXPECT_EQ(a.getComponent<Part>(), &wa);
  EXPECT_EQ(a.getComponent<Wheel>(), &wa);
  EXPECT_EQ(b.getComponent<Wheel>(), nullptr);
  EXPECT_EQ(a.getComponents<Part>(), (std::vector<Part*>{&wa, &pa}));

  a.setActive(false);
  EXPECT_EQ(parts(t.engine), std::vector<Part*>{&pb});
  EXPECT_EQ(parts(t.engine, true).size(), 3u);
  a.setActive(true);

  t.engine.destroy(wa);
  EXPECT_EQ(parts(t.engine).size(), 3u) << "destruction waits for the end of the frame";
  t.step();
  EXPECT_EQ(parts(t.engine), (std::vector<Part*>{&pa, &pb}));
  t.engine.destroy(b);
  t.step();
  EXPECT_EQ(parts(t.engine), std::vector<Part*>{&pa});

  int visited = 0;
  t.engine.forEachOfType<Part>([&](Part& p) {
    ++visited;
    p.gameObject().addComponent<Part>();  // joins the next walk, not this one
  });
  EXPECT_EQ(visited, 1);
  EXPECT_EQ(parts(t.engine).size(), 2u);
}

TEST(WorldTransforms, FollowEveryChangeOfTheChain) {
  test::TestEngine t;
  Transform& root = t.engine.createObject("Root").transform();
  Transform& mid = t.engine.createObject("Mid").transform();
  Transform& leaf = t.engine.createObject("Leaf").transform();
  mid.setParent(&root, false);
  leaf.setParent(&mid, false);
  leaf.setLocalPosition({0, 0, 1});
  EXPECT_LT((leaf.position() - Vec3(0, 0, 1)).magnitude(), 1e-6f);

  // Each change above the leaf shows in what the leaf reports next, however it is read.
  root.setPosition({10, 0, 0});
  EXPECT_LT((leaf.position() - Vec3(10, 0, 1)).magnitude(), 1e-5f);
  mid.setLocalRotation(Quat::euler({0, 90, 0}));
  EXPECT_LT((leaf.position() - Vec3(11, 0, 0)).magnitude(), 1e-5f);
  EXPECT_LT((leaf.forward() - Vec3(1, 0, 0)).magnitude(), 1e-5f);
  root.setLocalScale({2, 2, 2});
  EXPECT_LT((leaf.position() - Vec3(12, 0, 0)).magnitude(), 1e-5f);
  EXPECT_LT((leaf.lossyScale() - Vec3(2, 2, 2)).magnitude(), 1e-6f);
  root.rotate(Vec3(0, 90, 0));
  EXPECT_LT((leaf.position() - Vec3(10, 0, -2)).magnitude(), 1e-4f);

  // Re-parenting keeps the world pose, and later moves of the old parent no longer reach it.
  Vec3 before = leaf.position();
  leaf.setParent(nullptr, true);
  root.setPosition({0, 0, 0});
  EXPECT_LT((leaf.position() - before).magnitude(), 1e-4f);
  leaf.setParent(&mid, false);
  EXPECT_LT((leaf.position() - mid.transformPoint(leaf.localPosition())).magnitude(), 1e-5f);

  // Kept values equal a fresh walk up the chain, bit for bit.
  Transform& other = t.engine.createObject("Other").transform();
  other.setParent(&mid, false);
  other.setLocalPosition(leaf.localPosition());
  other.setLocalRotation(leaf.localRotation());
  other.setLocalScale(leaf.localScale());
  EXPECT_EQ(other.position(), leaf.position());
  EXPECT_EQ(other.rotation(), leaf.rotation());
}
