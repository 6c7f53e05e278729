// Rigid bodies: resting, sleeping, centre of mass, freezes, forces and robustness.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/data/registry.h"
#include "support/physics_scene.h"

using namespace platform;
using test::PhysicsScene;

namespace {

// A turn about the vertical axis keeps the right axis level, so heading does not enter into this:
// right.y = 0 gives 0 degrees and right.y = 0.5 gives 30.
float rollOf(const RigidBody& b) {
  // Angle between the body's right axis and the horizontal plane, degrees.
  Vec3 right = b.rotation() * Vec3::right();
  // Rounding can leave a rotated unit vector slightly longer than 1, and asin would then return
  // NaN. The factor turns radians into degrees.
  return std::asin(std::clamp(right.y, -1.0f, 1.0f)) * 57.29578f;
}

}  // namespace

TEST(PhysicsBody, DroppedBoxRestsOnGroundAndSleeps) {
  PhysicsScene s;
  s.ground();
  RigidBody& box = s.dynamicBox("Box", {0, 5, 0}, {1, 1, 1});
  // The underside starts 4.5 m up, a fall of just under a second at 9.81 m/s², which leaves about
  // two seconds to settle. A 1 m box at rest has its centre at 0.5.
  s.seconds(3);
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.01f);
  EXPECT_NEAR(box.velocity().magnitude(), 0, 0.05f);
  // Bullet puts a body to sleep only after it has stayed slow for a while, hence the extra time.
  // The height is checked again because falling asleep must not shift the box.
  s.seconds(2);
  EXPECT_TRUE(box.isSleeping());
  EXPECT_NEAR(box.transform().position().y, 0.5f, 0.01f);
}

TEST(PhysicsBody, LowCentreOfMassRightsATiltedTallBox) {
  // The second run is the control: it shows that the lowered centre rights the box, not the shape
  // alone.
  for (bool low : {true, false}) {
    PhysicsScene s;
    s.ground();
    RigidBody& box = s.dynamicBox("Tall", {0, 1.2f, 0}, {0.5f, 2, 0.5f}, 10);
    // Tilted by 30 degrees, the box tips over once its centre of mass passes the lower edge. With
    // the centre in the middle that happens at atan(0.25 / 1), about 14 degrees; at 0.05 m above
    // the base it takes atan(0.25 / 0.05), about 79 degrees.
    box.transform().setRotation(Quat::euler(0, 0, 30));
    if (low) box.setCenterOfMass({0, -0.95f, 0});
    s.seconds(8);  // it rocks about upright a while
    // up.y is the cosine of the tilt: above 0.99 means within about 8 degrees of upright, below
    // 0.2 means more than 78 degrees over.
    Vec3 up = box.rotation() * Vec3::up();
    if (low)
      EXPECT_GT(up.y, 0.99f) << "a low centre of mass stands the box back up";
    else
      EXPECT_LT(up.y, 0.2f) << "without it the box falls over";
  }
}

TEST(PhysicsBody, CentreOfMassDefaultsToTheShapesAndShiftsThePose) {
  PhysicsScene s;
  Object& o = s.object("Body", {1, 2, 3});
  auto& box = o.addComponent<BoxCollider>();
  box.setCenter({0, 0.5f, 0});
  auto& body = o.addComponent<RigidBody>();
  // With gravity off, a change in height can only come from how the centre of mass is handled.
  body.setUseGravity(false);
  s.step();
  EXPECT_NEAR(body.centerOfMass().y, 0.5f, 1e-5f);
  EXPECT_NEAR(body.worldCenterOfMass().y, 2.5f, 1e-5f);
  // The object's origin stays where it was: the shape did not move.
  EXPECT_NEAR(o.transform().position().y, 2, 1e-5f);
  // An explicit centre is measured from the object's origin and replaces the shape's: 2 - 1 = 1,
  // where adding it to the shape's 0.5 would give 1.5.
  body.setCenterOfMass({0, -1, 0});
  s.step();
  EXPECT_NEAR(body.worldCenterOfMass().y, 1, 1e-5f);
  EXPECT_NEAR(o.transform().position().y, 2, 1e-5f);
}

TEST(PhysicsBody, RollFreezeHoldsWhateverTheHeading) {
  // The freeze has to follow the body's own z axis. At heading 90 that axis lies along world x, so
  // a lock on world z would let the roll through.
  for (float heading : {0.0f, 45.0f, 90.0f, 135.0f, 270.0f}) {
    PhysicsScene s;
    RigidBody& b = s.dynamicBox("Bike", {0, 10, 0}, {0.4f, 1, 2}, 200);
    b.setUseGravity(false);
    b.transform().setRotation(Quat::euler(0, heading, 0));
    b.setConstraints(RigidbodyConstraints::FreezeRotationZ);
    for (int i = 0; i < 50; ++i) {
      b.addRelativeTorque({0, 0, 500});  // pure roll
      b.addTorque({0, 100, 0});          // and some turning
      s.step();
    }
    EXPECT_NEAR(rollOf(b), 0, 0.1f) << "heading " << heading;
    // Without this check, a body locked on all its axes would pass the roll test as well.
    EXPECT_GT(b.angularVelocity().magnitude(), 0.1f) << "the yaw still turns it";
  }
}

TEST(PhysicsBody, MoveRotationAndMovePositionApplyAtTheNextStep) {
  PhysicsScene s;
  RigidBody& b = s.dynamicBox("Box", {0, 3, 0}, {1, 1, 1});
  b.setUseGravity(false);
  s.step();
  Quat target = Quat::euler(0, 90, 0);
  b.moveRotation(target);
  b.movePosition({4, 3, 0});
  // q and -q are the same rotation, so the sign of the dot product is dropped. Before the step the
  // two are 90 degrees apart and the dot is cos(45°), about 0.71.
  EXPECT_LT(std::fabs(dot(b.rotation(), target)), 0.99f) << "not yet";
  EXPECT_NEAR(b.position().x, 0, 1e-5f);
  s.step();
  EXPECT_GT(std::fabs(dot(b.rotation(), target)), 0.9999f);
  EXPECT_NEAR(b.position().x, 4, 1e-4f);
  EXPECT_NEAR(b.transform().position().x, 4, 1e-4f);
}

TEST(PhysicsBody, ForceModesChangeVelocityAsTheirUnitsSay) {
  // Force divides by mass and multiplies by time (0.1 m/s), Acceleration only multiplies by time
  // (0.2), Impulse only divides by mass (5), and VelocityChange does neither (10).
  struct Case {
    ForceMode mode;
    float expectedSpeed;  // after one step of 0.02 s with 10 N (or its equivalent) on 2 kg
  } cases[] = {
      {ForceMode::Force, 10.0f / 2 * 0.02f},
      {ForceMode::Acceleration, 10.0f * 0.02f},
      {ForceMode::Impulse, 10.0f / 2},
      {ForceMode::VelocityChange, 10.0f},
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    RigidBody& b = s.dynamicSphere("Ball", {0, 10, 0}, 0.5f, 2);
    b.setUseGravity(false);
    s.step();
    b.addForce({10, 0, 0}, c.mode);
    s.step();
    EXPECT_NEAR(b.velocity().x, c.expectedSpeed, 1e-4f) << static_cast<int>(c.mode);
  }
}

TEST(PhysicsBody, ForceAtAPointSpinsAndPointVelocityFollows) {
  PhysicsScene s;
  RigidBody& b = s.dynamicBox("Box", {0, 10, 0}, {1, 1, 1}, 1);
  b.setUseGravity(false);
  s.step();
  // The lever arm is 0.5 m along x, so the angular impulse is (0.5, 0, 0) x (0, 0, 1) = (0, -0.5,
  // 0). A uniform 1 kg unit cube has inertia 1/6, which gives about -3 rad/s around y.
  b.addForceAtPosition({0, 0, 1}, {0.5f, 10, 0}, ForceMode::Impulse);
  s.step();
  EXPECT_NEAR(b.velocity().z, 1, 1e-4f);
  EXPECT_LT(b.angularVelocity().y, -0.1f);  // pushed forward on its right side: turns left
  Vec3 w = b.angularVelocity();
  Vec3 p = b.worldCenterOfMass() + Vec3{1, 0, 0};
  Vec3 expected = b.velocity() + cross(w, p - b.worldCenterOfMass());
  EXPECT_NEAR((b.getPointVelocity(p) - expected).magnitude(), 0, 1e-4f);
}

TEST(PhysicsBody, DragSlowsAndKinematicBodiesIgnoreForces) {
  PhysicsScene s;
  RigidBody& a = s.dynamicSphere("Dragged", {0, 10, 0}, 0.5f);
  // Placed 50 m away along z, so the dragged ball, which passes x = 5, cannot touch it.
  RigidBody& k = s.dynamicSphere("Kinematic", {5, 10, 50}, 0.5f);
  a.setUseGravity(false);
  a.setDrag(1);
  a.setVelocity({10, 0, 0});
  k.setIsKinematic(true);
  s.seconds(1);
  // Each of the 50 steps divides the speed by 1 + drag * 0.02, ending near 3.72. Multiplying by
  // 0.98 per step would end near 3.64, outside the tolerance.
  EXPECT_NEAR(a.velocity().x, 10 * std::pow(1 / 1.02f, 50), 0.05f);
  k.addForce({100, 0, 0});
  s.step();
  EXPECT_NEAR(k.transform().position().x, 5, 1e-5f);
  EXPECT_NEAR(k.transform().position().y, 10, 1e-5f) << "no gravity on kinematic bodies";
}

TEST(PhysicsBody, NonFiniteInputsAreRefusedWithOneWarning) {
  PhysicsScene s;
  RigidBody& b = s.dynamicSphere("Ball", {0, 10, 0}, 0.5f);
  s.step();
  // Cleared after the first step, so the count below covers just the calls that follow.
  Log::clear();
  Log::setEcho(false);
  Vec3 bad{NAN, 0, 0};
  b.addForce(bad);
  b.addTorque({INFINITY, 0, 0});
  b.setVelocity(bad);
  b.setAngularVelocity(bad);
  b.movePosition(bad);
  // Here the force is finite and only the point is bad; both arguments have to be checked.
  b.addForceAtPosition({1, 0, 0}, bad);
  b.setMass(-1);
  s.step();
  EXPECT_TRUE(b.transform().position().isFinite());
  EXPECT_TRUE(b.velocity().isFinite());
  EXPECT_EQ(b.mass(), 1);
  size_t warnings = 0;
  for (auto& e : Log::entries())
    if (e.channel == LogChannel::Warning && e.text.find("'Ball'") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 2u) << "one for the non-finite values, one for the mass";
  // The EXPECT checks above let the test run on to this line. An ASSERT failing before it would
  // leave echo off for later tests.
  Log::setEcho(true);
}

TEST(PhysicsBody, SceneValidationRefusesNonPositiveMass) {
  const TypeInfo* info = Registry::instance().find("RigidBody");
  ASSERT_TRUE(info && info->validate);
  PhysicsScene s;
  for (float m : {0.0f, -3.0f, NAN}) {
    RigidBody probe;
    const FieldInfo* f = info->field("mass");
    ASSERT_TRUE(f);
    // Mass is a plain number with no reference to resolve, so a context that refuses each
    // reference is enough for the read.
    struct NoRefs : LoadContext {
      bool deferRef(const Json&, std::function<bool(Object&, std::string&)>, std::string&) override { return false; }
    } ctx;
    std::string err;
    Json j = std::isnan(m) ? Json(nullptr) : Json(m);
    if (j.is_null()) continue;
    // Reading accepts any number; the refusal comes from validate, whose message has to name the
    // field.
    ASSERT_TRUE(f->read(&probe, j, ctx, err));
    EXPECT_FALSE(info->validate(probe, err));
    EXPECT_NE(err.find("mass"), std::string::npos);
  }
}

TEST(PhysicsBody, DestroyedBodyLeavesItsCollidersStatic) {
  PhysicsScene s;
  s.ground();
  RigidBody& b = s.dynamicBox("Box", {0, 3, 0}, {1, 1, 1});
  s.step(5);
  // Taken while the body still exists, since b must not be used once it is destroyed.
  Object* o = &b.gameObject();
  s.engine.destroy(b);
  s.step();  // the body goes at the end of this frame
  // Read after the step that removes the body, because the box may still fall during that step.
  float y = o->transform().position().y;
  s.step(20);
  ASSERT_EQ(s.engine.find("Box"), o);
  EXPECT_NEAR(o->transform().position().y, y, 1e-5f) << "the collider stays put as a static one";
  RaycastHit hit;
  // The ray meets the box's top before the ground. A null rigidbody in the hit shows that the
  // collider no longer refers to the destroyed body.
  EXPECT_TRUE(Physics::raycast({0, 10, 0}, Vec3::down(), hit));
  EXPECT_EQ(hit.collider->name(), "Box");
  EXPECT_EQ(hit.rigidbody, nullptr);
}
