// Ray, line and sphere casts: layer masks, trigger choice, all hits, shapes of every kind.
#include <gtest/gtest.h>

#include "platform/data/registry.h"
#include "support/physics_scene.h"

using namespace platform;
using test::PhysicsScene;

namespace {

// Three boxes along +x at 2, 4 and 6 m: layer 0, a trigger on layer 0, and layer 5.
struct Row {
  PhysicsScene s;
  // The size is the full extent, so for a ray from the origin the near faces lie at x = 1.75, 3.75
  // and 5.75, and each box reaches 0.5 m to either side in y and z. The distances expected in the
  // tests come from these numbers.
  Row() {
    s.staticBox("Near", {2, 0, 0}, {0.5f, 1, 1});
    s.staticBox("Trigger", {4, 0, 0}, {0.5f, 1, 1}).setIsTrigger(true);
    s.staticBox("Far", {6, 0, 0}, {0.5f, 1, 1}).gameObject().setLayer(5);
  }
};

}  // namespace

TEST(PhysicsQueries, NearestHitRespectsLayerMaskAndTriggerChoice) {
  Row r;
  struct Case {
    uint32_t mask;
    QueryTriggerInteraction triggers;
    bool globalHitsTriggers;
    const char* expected;  // nullptr: no hit
  } cases[] = {
      {Physics::allLayers, QueryTriggerInteraction::UseGlobal, true, "Near"},
      {~1u, QueryTriggerInteraction::UseGlobal, true, "Far"},
      {1u << 5, QueryTriggerInteraction::Collide, true, "Far"},
      {1u << 3, QueryTriggerInteraction::Collide, true, nullptr},
  };
  // ~1u clears bit 0, which drops Near and Trigger together and leaves Far on layer 5. 1u << 3
  // picks a layer that none of the boxes is on, so that ray runs through the whole row without a
  // hit.
  for (const Case& c : cases) {
    // The setting belongs to Physics as a whole and not to the scene, so it is set again before
    // each cast.
    Physics::setQueriesHitTriggers(c.globalHitsTriggers);
    RaycastHit hit;
    bool got = Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 100, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(got);
      // Without a hit there is no collider whose name could be checked.
      continue;
    }
    ASSERT_TRUE(got) << c.expected;
    EXPECT_EQ(hit.collider->name(), c.expected);
  }
  // Skipping the near box by layer, the trigger is next unless triggers are ignored.
  Object* nearObj = r.s.engine.find("Near");
  // On layer 7 Near is masked out by ~(1u << 7), while the other two boxes keep their layers and
  // stay in reach of the ray.
  nearObj->setLayer(7);
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 100, ~(1u << 7), QueryTriggerInteraction::Collide));
  EXPECT_EQ(hit.collider->name(), "Trigger");
  // The trigger's centre is 4 m away and half its 0.5 m thickness comes off: 3.75. The normal
  // points back at the ray's origin.
  EXPECT_NEAR(hit.distance, 3.75f, 1e-4f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-4f);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 100, ~(1u << 7), QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->name(), "Far");
  Physics::setQueriesHitTriggers(false);
  // No trigger choice is passed here, so the global setting made just above decides.
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 100, ~(1u << 7)));
  EXPECT_EQ(hit.collider->name(), "Far") << "the global setting leaves triggers out";
}

TEST(PhysicsQueries, RaycastAllIsSortedByDistance) {
  Row r;
  // Cast from the far end, the ray meets the boxes in the reverse of the order they were made in,
  // so a result left in creation order would fail.
  auto hits = Physics::raycastAll({10, 0, 0}, {-1, 0, 0}, 100, Physics::allLayers, QueryTriggerInteraction::Collide);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider->name(), "Far");
  EXPECT_EQ(hits[1].collider->name(), "Trigger");
  EXPECT_EQ(hits[2].collider->name(), "Near");
  EXPECT_LT(hits[0].distance, hits[1].distance);
  EXPECT_LT(hits[1].distance, hits[2].distance);
  hits = Physics::raycastAll({10, 0, 0}, {-1, 0, 0}, 100, Physics::allLayers, QueryTriggerInteraction::Ignore);
  EXPECT_EQ(hits.size(), 2u);
  // From x = 10 the ray ends at x = 6. Far's face at 6.25 is 3.75 m away and counts; the trigger's
  // face at 4.25 would need 5.75 m.
  EXPECT_EQ(Physics::raycastAll({10, 0, 0}, {-1, 0, 0}, 4.0f).size(), 1u) << "max distance";
}

TEST(PhysicsQueries, ManyHitsAreSortedByDistanceIntoTheCallersBuffer) {
  // Few hits and many sort differently inside; both come out nearest first.
  for (int count : {5, 40}) {
    SCOPED_TRACE(count);
    PhysicsScene s;
    for (int i = 0; i < count; ++i) s.staticBox("Box" + std::to_string(i), {2.0f + 2.0f * i, 0, 0}, {0.5f, 1, 1});
    std::vector<RaycastHit> hits;
    // The count is asserted before the loop below uses it to index the buffer. With 40 boxes the
    // last one stands at x = 80, well inside the 1000 m.
    ASSERT_EQ(Physics::raycastNonAlloc({0, 0, 0}, {1, 0, 0}, hits, 1000), static_cast<size_t>(count));
    // The boxes were made in order along the ray, so the hit at index i must be box i.
    for (int i = 0; i < count; ++i) EXPECT_EQ(hits[static_cast<size_t>(i)].collider->name(), "Box" + std::to_string(i));
  }
}

TEST(PhysicsQueries, AllHitsCanLeaveOutTheObjectsUnderOneRoot) {
  // A body with a second box on a child object, over the ground and another body's box.
  PhysicsScene s;
  s.ground();
  test::CarParts car = s.car({0, 1, 0});
  Object& roof = s.engine.createObject("Roof");
  roof.transform().setParent(&car.body->transform(), false);
  roof.transform().setLocalPosition({0, 1, 0});
  roof.addComponent<BoxCollider>().setSize({1, 0.2f, 1});
  s.dynamicBox("Other", {0, 4, 0}, {1, 0.5f, 1});
  s.engine.runFrame(0);
  std::vector<RaycastHit> hits;
  // Straight down from inside the car's body: every hit, then none of the car's.
  ASSERT_EQ(Physics::raycastNonAlloc({0, 5, 0}, {0, -1, 0}, hits, 10), 4u);
  // Other, at 4 m, is met first. Roof sits 1 m above the car's transform, so it comes second,
  // before the car's own box and the ground.
  EXPECT_EQ(hits[1].collider->name(), "Roof");
  // The last argument is the root to leave out, together with what hangs under it: the car's box
  // and Roof both go, and two of the four hits remain.
  ASSERT_EQ(Physics::raycastNonAlloc({0, 5, 0}, {0, -1, 0}, hits, 10, Physics::defaultRaycastLayers,
                                     QueryTriggerInteraction::UseGlobal, &car.body->transform()),
            2u);
  EXPECT_EQ(hits[0].collider->name(), "Other");
  EXPECT_EQ(hits[1].collider->name(), "Ground");
  EXPECT_NEAR(hits[1].distance, 5, 1e-4f);
  // The root's own children are no roots to leave out.
  EXPECT_EQ(Physics::raycastNonAlloc({0, 5, 0}, {0, -1, 0}, hits, 10, Physics::defaultRaycastLayers,
                                     QueryTriggerInteraction::UseGlobal, &roof.transform()),
            4u);
}

TEST(PhysicsQueries, LineAndSphereCasts) {
  Row r;
  RaycastHit hit;
  // A linecast takes an end point, not a direction. Ending at x = 1.5 it stops short of Near's
  // face at 1.75; ending at x = 3 it crosses it.
  EXPECT_FALSE(Physics::linecast({0, 0, 0}, {1.5f, 0, 0}, hit));
  ASSERT_TRUE(Physics::linecast({0, 0, 0}, {3, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, 1.75f, 1e-4f);
  ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {1, 0, 0}, hit, 100));
  EXPECT_EQ(hit.collider->name(), "Near");
  // The distance is how far the centre travels: the face at 1.75 less the radius of 0.5 gives
  // 1.25.
  EXPECT_NEAR(hit.distance, 1.25f, 0.02f) << "the sphere's centre stops its radius short";
  // A sphere passing beside the boxes hits nothing; one grazing them does.
  EXPECT_FALSE(Physics::sphereCast({0, 2, 0}, 0.4f, {1, 0, 0}, hit, 100));
  // The boxes' tops are at y = 0.5. From y = 0.8 a radius of 0.4 reaches down to 0.4 and overlaps
  // them by 0.1, while from y = 2 it stays 1.1 m clear.
  EXPECT_TRUE(Physics::sphereCast({0, 0.8f, 0}, 0.4f, {1, 0, 0}, hit, 100));
}

TEST(PhysicsQueries, BadArgumentsHitNothing) {
  Row r;
  RaycastHit hit;
  // The row stands in the way of these casts, so a miss comes from the bad argument and not from
  // an empty scene.
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, hit));
  EXPECT_FALSE(Physics::raycast({NAN, 0, 0}, {1, 0, 0}, hit));
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, -5));
  EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, -1, {1, 0, 0}, hit));
  // An infinite distance is a valid argument, unlike a negative one.
  EXPECT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, INFINITY));
}

TEST(PhysicsQueries, HeightFieldMeshAndPrimitiveShapes) {
  PhysicsScene s;
  Object& terrain = s.object("Terrain", {10, 0, 10});
  // A 3 × 3 grid of 2 m cells rising along x: heights 0, 1, 2.
  terrain.addComponent<MeshCollider>().setMesh(MeshShape::heightField({{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 2));
  RaycastHit hit;
  // x = 11 is 1 m into a 2 m cell that climbs from 0 to 1, so the height is 0.5. The next ray, at
  // x = 13, is 3 m in and finds 1.5.
  ASSERT_TRUE(Physics::raycast({11, 10, 11}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f) << "half way up the first cell";
  ASSERT_TRUE(Physics::raycast({13, 10, 12}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
  EXPECT_FALSE(Physics::raycast({9, 10, 11}, Vec3::down(), hit)) << "the grid starts at the object's origin";

  Object& ramp = s.object("Ramp", {-10, 0, 0});
  auto& mc = ramp.addComponent<MeshCollider>();
  std::string err;
  MeshShape shape;
  ASSERT_TRUE(MeshShape::fromJson(Json("ramp"), shape, err));
  mc.setMesh(shape);
  ASSERT_TRUE(Physics::raycast({-10, 10, 0}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 0, 0.07f) << "half height at the middle of the wedge (hulls keep a small margin)";

  Object& floor = s.object("Floor", {0, 0, -10});
  floor.addComponent<MeshCollider>().setMesh(
      MeshShape::triangleList({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2}));
  // Relative to the floor the ray falls at x = 0.5, z = -0.5, inside the first triangle (0, 2, 1).
  // Both triangles are wound to face up, towards the ray.
  ASSERT_TRUE(Physics::raycast({0.5f, 5, -10.5f}, Vec3::down(), hit));
  EXPECT_NEAR(hit.point.y, 0, 1e-4f);
  EXPECT_EQ(hit.collider->name(), "Floor");
}

TEST(PhysicsQueries, MeshShapeFromSceneDataChecksItsInput) {
  struct Case {
    Json json;
    bool ok;
  } cases[] = {
      {Json("plane"), true},
      {Json("teapot"), false},
      {Json::parse(R"({"heights": [[0, 1], [1, 2]], "cellSize": 4})"), true},
      {Json::parse(R"({"heights": [[0, 1], [1]]})"), false},
      {Json::parse(R"({"heights": [[0, 1]]})"), false},
      {Json::parse(R"({"heights": [[0, "x"], [1, 2]]})"), false},
      {Json::parse(R"({"heights": [[0, 1], [1, 2]], "cellSize": 0})"), false},
      {Json::parse(R"({"heights": [[0, 1], [1, 2]], "size": 3})"), false},
      {Json(3), false},
  };
  // Refused are an unknown shape name, rows of unequal length, a single row, a height that is
  // text, a cell size of 0, an unknown key, and a value that is neither a string nor an object.
  for (const Case& c : cases) {
    MeshShape m;
    std::string err;
    EXPECT_EQ(MeshShape::fromJson(c.json, m, err), c.ok) << c.json.dump();
    if (!c.ok) { EXPECT_FALSE(err.empty()); }
  }
}

TEST(PhysicsQueries, CompoundChildIsTheColliderHit) {
  PhysicsScene s;
  Object& car = s.object("Car", {0, 0, 0});
  // Without gravity the body stays at the origin during the step, which the heights expected below
  // rely on.
  car.addComponent<RigidBody>().setUseGravity(false);
  car.addComponent<BoxCollider>();
  Object& roof = s.engine.createObject("Roof");
  roof.transform().setParent(&car.transform(), false);
  roof.transform().setLocalPosition({0, 2, 0});
  roof.addComponent<SphereCollider>();
  s.step();
  RaycastHit hit;
  ASSERT_TRUE(Physics::raycast({0, 10, 0}, Vec3::down(), hit));
  EXPECT_EQ(hit.collider->name(), "Roof");
  // The sphere's centre is 2 m above the car and its default radius is 0.5, so its top is at 2.5.
  EXPECT_NEAR(hit.point.y, 2.5f, 1e-3f);
  // Roof has no body of its own, so its collider belongs to the car's: the hit names the child as
  // collider and the parent's body as rigidbody.
  EXPECT_EQ(hit.rigidbody, car.getComponent<RigidBody>());
  EXPECT_EQ(hit.collider->attachedRigidbody(), car.getComponent<RigidBody>());
  Bounds b = hit.collider->bounds();
  EXPECT_NEAR(b.center.y, 2, 1e-3f);
}
