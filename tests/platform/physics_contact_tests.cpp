// Trigger and collision callbacks: enter, stay, exit, who hears them, and colliders that go away.
#include <gtest/gtest.h>

#include "support/physics_scene.h"

using namespace platform;
using test::ContactRecorder;
using test::PhysicsScene;

namespace {

// A ball flies through a gate that spans x = -1 to 1. At 5 m/s it covers 0.1 m per 0.02 s step, so
// from x = -3 it touches the gate after about 18 steps and leaves it after about 43. The pointers
// refer to components inside the scene, so body and ball must not be used after the Ball object is
// destroyed.
struct TriggerRun {
  PhysicsScene s;
  ContactRecorder* trigger = nullptr;
  ContactRecorder* ball = nullptr;
  RigidBody* body = nullptr;
  TriggerRun() {
    BoxCollider& t = s.staticBox("Gate", {0, 1, 0}, {2, 2, 2});
    t.setIsTrigger(true);
    trigger = &t.gameObject().addComponent<ContactRecorder>();
    body = &s.dynamicSphere("Ball", {-3, 1, 0}, 0.25f);
    body->setUseGravity(false);
    body->setVelocity({5, 0, 0});
    ball = &body->gameObject().addComponent<ContactRecorder>();
  }
};

}  // namespace

TEST(PhysicsContacts, SphereThroughTriggerEntersStaysEachStepAndExitsOnce) {
  TriggerRun r;
  int stepsInside = 0;
  // 100 steps carry the ball to about x = 7, well past the gate, so the exit falls within the run.
  for (int i = 0; i < 100; ++i) {
    r.s.step();
    float x = r.body->transform().position().x;
    // The ball overlaps the gate while its centre is within 1.25 of the middle: half the gate's
    // width plus the radius.
    if (x > -1.25f && x < 1.25f) ++stepsInside;
  }
  EXPECT_EQ(r.trigger->count("enter:Ball"), 1);
  EXPECT_EQ(r.trigger->count("exit:Ball"), 1);
  // The first step inside reports an enter instead of a stay, hence the 1 taken off. The tolerance
  // covers the steps at either edge, where the count of positions and the overlap test may
  // disagree.
  EXPECT_NEAR(r.trigger->count("stay:Ball"), stepsInside - 1, 2);
  EXPECT_GT(r.trigger->count("stay:Ball"), 20);
  // The ball's own components hear the same with the trigger as the other collider.
  EXPECT_EQ(r.ball->count("enter:Gate"), 1);
  EXPECT_EQ(r.ball->count("exit:Gate"), 1);
  EXPECT_EQ(r.ball->count("stay:Gate"), r.trigger->count("stay:Ball"));
  // Order: the enter comes first, the exit last.
  EXPECT_EQ(r.trigger->events.front(), "enter:Ball");
  EXPECT_EQ(r.trigger->events.back(), "exit:Ball");
  EXPECT_NEAR(r.body->velocity().x, 5, 1e-4f) << "triggers do not push";
}

TEST(PhysicsContacts, GoingAwayInsideATriggerEndsTheContact) {
  enum class Way { Deactivate, DisableCollider, Destroy };
  for (Way way : {Way::Deactivate, Way::DisableCollider, Way::Destroy}) {
    TriggerRun r;
    while (r.trigger->count("enter:Ball") == 0) r.s.step();
    // Three steps move the ball 0.3 m further in, so it is still well inside when it goes away.
    r.s.step(3);
    Object& ball = r.body->gameObject();
    if (way == Way::Deactivate)
      ball.setActive(false);
    else if (way == Way::DisableCollider)
      ball.getComponent<SphereCollider>()->setEnabled(false);
    else
      r.s.engine.destroy(ball);
    // A single step has to be enough for the trigger to hear the exit, whichever way the ball
    // went.
    r.s.step();
    EXPECT_EQ(r.trigger->count("exit:Ball"), 1) << static_cast<int>(way);
    size_t calls = r.trigger->events.size();
    // Only the trigger's recorder is read from here on, as the ball's own is gone in the Destroy
    // run.
    r.s.step(20);
    EXPECT_EQ(r.trigger->events.size(), calls) << "never reported again";
  }
}

TEST(PhysicsContacts, CollisionsReachBothBodiesWithPointsAndVelocity) {
  PhysicsScene s;
  s.ground();
  RigidBody& low = s.dynamicBox("Low", {0, 0.5f, 0}, {1, 1, 1});
  // The underside starts at 1.5 and Low's top is at 1, so the box falls 0.5 m and lands at about
  // 3.1 m/s, which the relative velocity below has to show.
  RigidBody& high = s.dynamicBox("High", {0, 2, 0}, {1, 1, 1});
  auto& lowRec = low.gameObject().addComponent<ContactRecorder>();
  auto& highRec = high.gameObject().addComponent<ContactRecorder>();
  s.seconds(1.5f);
  EXPECT_EQ(highRec.count("collisionEnter:Low"), 1);
  EXPECT_EQ(lowRec.count("collisionEnter:High"), 1);
  EXPECT_GT(highRec.count("collisionStay:Low"), 10);
  EXPECT_GT(lowRec.count("collisionStay:High"), 10);
  ASSERT_FALSE(highRec.collisions.empty());
  // The first recorded collision is the landing, seen from High: the rigidbody is the other body,
  // and the contact point lies on Low's top at y = 1.
  const Collision& first = highRec.collisions.front();
  EXPECT_EQ(first.rigidbody, &low);
  ASSERT_FALSE(first.contacts.empty());
  EXPECT_GT(first.contacts[0].normal.y, 0.9f) << "the normal points from the other body to this one";
  EXPECT_NEAR(first.contacts[0].point.y, 1, 0.05f);
  EXPECT_LT(first.relativeVelocity.y, -2) << "the high box came down onto the low one";
  // Lift the high box away: both hear the exit.
  high.setIsKinematic(true);
  // Being kinematic, the box stays where it is put instead of falling again.
  high.transform().setPosition({0, 10, 0});
  s.step(3);
  EXPECT_EQ(highRec.count("collisionExit:Low"), 1);
  EXPECT_EQ(lowRec.count("collisionExit:High"), 1);
}

TEST(PhysicsContacts, ChildCollidersReportToTheBodysObjectToo) {
  PhysicsScene s;
  BoxCollider& pickup = s.staticBox("Pickup", {0, 0.5f, 3}, {1, 1, 1});
  pickup.setIsTrigger(true);
  Object& car = s.object("Car", {0, 0.5f, 0});
  // The body sits on the parent and the collider on the child, so the car's recorder can hear the
  // trigger only by way of the body.
  RigidBody& body = car.addComponent<RigidBody>();
  body.setUseGravity(false);
  Object& shell = s.engine.createObject("Shell");
  shell.transform().setParent(&car.transform(), false);
  shell.addComponent<BoxCollider>();
  auto& carRec = car.addComponent<ContactRecorder>();
  auto& shellRec = shell.addComponent<ContactRecorder>();
  body.setVelocity({0, 0, 5});
  // The car travels 5 m along z, right through the pickup, which spans z = 2.5 to 3.5.
  s.seconds(1);
  EXPECT_EQ(carRec.count("enter:Pickup"), 1);
  EXPECT_EQ(shellRec.count("enter:Pickup"), 1);
}

TEST(PhysicsContacts, IgnoredLayersPassThroughEachOther) {
  PhysicsScene s;
  Object& g = s.ground();
  g.setLayer(8);
  RigidBody& ball = s.dynamicSphere("Ball", {0, 2, 0}, 0.5f);
  ball.gameObject().setLayer(9);
  // The setting is made through a static call and not on this scene, so the test undoes it at the
  // end to keep it from reaching later tests.
  Physics::ignoreLayerCollision(8, 9);
  s.seconds(1);
  // One second of free fall from y = 2 ends near -2.9, while a ball held by the ground would rest
  // at 0.5.
  EXPECT_LT(ball.transform().position().y, -1);
  Physics::ignoreLayerCollision(8, 9, false);
  EXPECT_FALSE(Physics::getIgnoreLayerCollision(8, 9));
}

TEST(PhysicsContacts, AnIgnoredPairOfCollidersPassesThroughUntilItMeetsAgain) {
  PhysicsScene s;
  Object& g = s.ground();
  RigidBody& ball = s.dynamicSphere("Ball", {0, 2, 0}, 0.5f);
  // This ball is the control: ignoring one pair must not make the ground let others through. It is
  // 3 m to the side, so the balls do not touch.
  RigidBody& other = s.dynamicSphere("Other", {3, 2, 0}, 0.5f);
  Collider& ground = *g.getComponent<Collider>();
  Collider& ballShape = *ball.getComponent<Collider>();
  s.step();
  Physics::ignoreCollision(ballShape, ground);
  EXPECT_TRUE(Physics::getIgnoreCollision(ground, ballShape)) << "both ways";
  s.seconds(1);
  EXPECT_LT(ball.transform().position().y, -1) << "falls through the ground";
  EXPECT_NEAR(other.transform().position().y, 0.5f, 0.02f) << "the other ball still rests on it";
  // The ball is below the ground by now. It goes back above it with its speed cleared before the
  // pair collides again, so that it lands from the top as in a fresh drop.
  ball.transform().setPosition({0, 2, 0});
  ball.setVelocity({});
  Physics::ignoreCollision(ballShape, ground, false);
  s.seconds(1);
  EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.02f) << "rests again";
  {
    // A collider destroyed while ignored leaves no trace in its partner.
    RigidBody& gone = s.dynamicSphere("Gone", {6, 2, 0}, 0.5f);
    Physics::ignoreCollision(*gone.getComponent<Collider>(), ground);
    s.engine.destroy(gone.gameObject());
    s.step();
  }
  s.step();
  // The ignore on this pair was lifted above, and destroying another partner of the ground must
  // not bring it back.
  EXPECT_FALSE(Physics::getIgnoreCollision(ground, ballShape));
}

TEST(PhysicsContacts, DestroyingDuringCallbacksIsSafe) {
  // Both sides of the contact change while contacts are being reported: the visitor is destroyed
  // and the gate switches itself off.
  struct Destroyer : Component {
    void onTriggerEnter(Collider& other) override {
      engine().destroy(other.gameObject());
      gameObject().setActive(false);
    }
  };
  auto numbered = [](char prefix, int i) {
    std::string name(1, prefix);
    name += std::to_string(i);
    return name;
  };
  PhysicsScene s;
  for (int i = 0; i < 5; ++i) {
    // The gates are 1 m wide and 0.3 m apart, so they overlap. The ball at x = 0 reaches the first
    // four of them, and several gates may ask to destroy the same ball in one step.
    BoxCollider& t = s.staticBox(numbered('T', i), {static_cast<float>(i) * 0.3f, 1, 0}, {1, 1, 1});
    t.setIsTrigger(true);
    t.gameObject().addComponent<Destroyer>();
  }
  // Without gravity the balls stay inside the gates they were created in.
  for (int i = 0; i < 3; ++i) s.dynamicSphere(numbered('B', i), {static_cast<float>(i) * 0.3f, 1, 0}, 0.5f).setUseGravity(false);
  s.step(5);
  EXPECT_EQ(s.engine.find("B0"), nullptr);
}
