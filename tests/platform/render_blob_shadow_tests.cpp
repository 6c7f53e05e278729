// Blob shadows: the patch finds the ground under a vehicle past the vehicle's own colliders, and
// fades as the vehicle rises until it is gone above its reach.
#include <gtest/gtest.h>

#include "platform/render/blob_shadow.h"
#include "platform/render/render_system.h"
#include "support/physics_scene.h"

using namespace platform;

namespace {

struct BlobShadowScene : ::testing::Test, test::PhysicsScene {
  BlobShadow* shadow = nullptr;
  Object* car = nullptr;
  BlobShadowScene() {
    ground();
    // A kinematic body with a collider below the shadow's own point, as a car's floor is.
    car = &object("Car", {3, 0.5f, 2});
    car->addComponent<BoxCollider>().setSize({1.8f, 0.5f, 4});
    car->addComponent<RigidBody>().setIsKinematic(true);
    shadow = &car->addComponent<BlobShadow>();
    shadow->maxDistance = 4;
    shadow->opacity = 0.6f;
  }
  void raiseTo(float y) {
    car->transform().setPosition({3, y, 2});
    step(2);
  }
};

TEST_F(BlobShadowScene, LiesOnTheGroundBelowPastTheCarsOwnCollider) {
  step(2);
  ASSERT_TRUE(shadow->grounded());
  EXPECT_NEAR(shadow->groundPoint().y, 0, 1e-3f);
  EXPECT_NEAR(shadow->groundPoint().x, 3, 1e-3f);
  EXPECT_NEAR(shadow->groundNormal().y, 1, 1e-3f);
  EXPECT_NEAR(shadow->strength(), 0.6f * (1 - 0.5f / 4), 1e-3f);
}

TEST_F(BlobShadowScene, FadesWithHeightAndGoesBeyondItsReach) {
  raiseTo(2);
  EXPECT_NEAR(shadow->strength(), 0.6f * 0.5f, 1e-3f);
  raiseTo(3.9f);
  EXPECT_GT(shadow->strength(), 0);
  raiseTo(6);
  EXPECT_FALSE(shadow->grounded());
  EXPECT_EQ(shadow->strength(), 0);
  raiseTo(0.5f);
  EXPECT_TRUE(shadow->grounded()) << "back on the ground, the shadow returns";
}

TEST_F(BlobShadowScene, WithNothingDrawingItTheGroundIsFoundWhenAsked) {
  // The null renderer draws no patch, so the shadow looks for the ground only when read.
  engine.addSystem(std::make_unique<RenderSystem>(engine, 64, 64));
  step(2);
  ASSERT_TRUE(shadow->grounded());
  EXPECT_NEAR(shadow->groundPoint().y, 0, 1e-3f);
  raiseTo(2);
  EXPECT_NEAR(shadow->strength(), 0.6f * 0.5f, 1e-3f) << "read after the move, not the frame before";
  raiseTo(6);
  EXPECT_FALSE(shadow->grounded());
}

}  // namespace

namespace {

TEST_F(BlobShadowScene, PassesPartsOfTheCarThatRideOnBodiesOfTheirOwn) {
  // A part below the car on a body of its own (a rider, a trailer hitch) is still the car.
  Object& part = object("Part", {3, 0.2f, 2});
  part.transform().setParent(&car->transform(), true);
  part.addComponent<BoxCollider>().setSize({0.5f, 0.2f, 0.5f});
  part.addComponent<RigidBody>().setIsKinematic(true);
  step(2);
  ASSERT_TRUE(shadow->grounded());
  EXPECT_NEAR(shadow->groundPoint().y, 0, 1e-3f) << "the ground below, not the part";
}

}  // namespace
