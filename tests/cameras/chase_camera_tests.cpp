// The chase camera: trailing along the smoothed travel direction, field of view with speed, and
// the wall test on the hit layers.
#include <gtest/gtest.h>

#include "cameras/camera_rig.h"
#include "cameras/chase_camera.h"
#include "platform/core/log.h"

using platform::Vec3;

namespace {

constexpr int kWallLayer = 8;

// A car moving at a fixed velocity and a chase camera that starts well away from its trailing
// place. Gravity is off, so the car needs no floor and keeps its height. By default the mask
// ignores all layers, which keeps walls out of tests that are not about them.
struct ChaseScene : test::CameraRig {
  explicit ChaseScene(Vec3 velocity, uint32_t ignoreLayers = 0xffffffffu) {
    car = &dynamicBox("Car", {0, 0.5f, 0}, {1.8f, 1, 4}, 1000);
    car->setUseGravity(false);
    car->setVelocity(velocity);
    cam = &cameraObject("Camera", {0, 5, -20});
    chase = &cam->addComponent<CarCamera>();
    chase->target = platform::Ref<platform::Transform>(car->transform());
    chase->ignoreLayers = ignoreLayers;
  }
  Vec3 look() const { return car->transform().position() + Vec3{0, 1, 0}; }
  Vec3 camPos() const { return cam->transform().position(); }
  float fieldOfView() const { return cam->getComponent<platform::Camera>()->fieldOfView; }
  // A wide thin wall across the z axis, its near face (towards +z) at z.
  platform::Object& wallAt(float z, int layer) {
    // Half the thickness is taken off the centre: for z = -3 the box is centred at -3.05 and its
    // near face lies at -3.
    platform::Object& w = staticBox("Wall", {0, 1, z - 0.05f}, {20, 10, 0.1f}).gameObject();
    w.setLayer(layer);
    return w;
  }

  platform::RigidBody* car;
  platform::Object* cam;
  CarCamera* chase;
};

TEST(ChaseCamera, TrailsAStraightDriveAtItsSpeedsDistanceAndFieldOfView) {
  ChaseScene s({0, 0, 10});
  s.seconds(3);
  Vec3 look = s.look(), p = s.camPos();
  // The distance loses 1 m over 70 m/s, so 10 m/s gives 7.5 - 0.143 = 7.357; the field of view
  // gains 17 degrees over the same range, 55 + 2.43 = 57.43.
  float expectedDistance = 7.5f - 10.0f / 70.0f;
  EXPECT_NEAR(expectedDistance, 7.357f, 1e-3f);
  EXPECT_NEAR(p.z, look.z - expectedDistance, 1e-3f);
  EXPECT_NEAR(p.x, look.x, 1e-4f);
  EXPECT_NEAR(p.y, look.y, 1e-4f);  // level with the look point
  EXPECT_NEAR(s.fieldOfView(), 55 + 17 * 10.0f / 70.0f, 1e-3f);
  EXPECT_NEAR(s.fieldOfView(), 57.43f, 1e-2f);
  EXPECT_NEAR(s.chase->smoothedVelocity().z, 10, 1e-2f);
  // It looks straight ahead along the travel direction.
  EXPECT_NEAR(dot(s.cam->transform().forward(), Vec3{0, 0, 1}), 1, 1e-5f);
}

TEST(ChaseCamera, DistanceAndFieldOfViewFollowSpeedUpToSeventy) {
  struct Case {
    float speed, distance, fov;
  };
  // 35 is half way, which gives 7.5 - 0.5 and 55 + 8.5. 200 repeats the values for 70, so both
  // ramps must stop there.
  const Case cases[] = {{0, 7.5f, 55}, {35, 7.0f, 63.5f}, {70, 6.5f, 72}, {200, 6.5f, 72}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(CarCamera::trailingDistance(c.speed), c.distance) << c.speed;
    EXPECT_FLOAT_EQ(CarCamera::fieldOfViewAt(c.speed), c.fov) << c.speed;
  }
}

TEST(ChaseCamera, SmoothedVelocityFollowsAtTheDampingRateWithoutOvershootAndStaysLevel) {
  struct Case {
    float damping, expectedZ;
  };
  // One 0.02 s step from zero covers damping * 0.02 of the way to 10. Damping 3 gives 0.6; 100
  // would give twice the way and must stop at 10; -1 would move away from the target speed and
  // must stay at 0.
  const Case cases[] = {{3, 10 * 3 * 0.02f}, {100, 10}, {-1, 0}};
  for (const Case& c : cases) {
    // The 4 m/s upwards is there to be discarded: the smoothed velocity has to stay horizontal.
    ChaseScene s({0, 4, 10});
    s.chase->velocityDamping = c.damping;
    s.step();
    EXPECT_NEAR(s.chase->smoothedVelocity().z, c.expectedZ, 1e-3f) << c.damping;
    EXPECT_EQ(s.chase->smoothedVelocity().y, 0) << c.damping;
  }
}

TEST(ChaseCamera, ReversingPutsTheCameraInFrontOfTheNose) {
  ChaseScene s({0, 0, -5});
  s.seconds(2);
  // The box is 4 m long and centred on its position, so the nose is 2 m ahead.
  float nose = s.car->transform().position().z + 2;
  EXPECT_GT(s.camPos().z, nose);
  EXPECT_NEAR(s.camPos().z, s.look().z + CarCamera::trailingDistance(5), 1e-3f);
}

TEST(ChaseCamera, CreepingBackwardsItStaysBehindTheCarsHeading) {
  // A car rolling back a little on a slope at the start: the camera stays behind it, looking at
  // its tail, not at its nose.
  ChaseScene s({0, 0, -0.2f});
  s.seconds(2);
  // At 0.2 m/s the trailing distance is about 7.497. The bound of 7 therefore settles which side
  // the camera is on and leaves some room.
  EXPECT_LT(s.camPos().z, s.look().z - 7);
}

TEST(ChaseCamera, AtRestFromTheStartItStandsBehindTheCarsHeading) {
  for (float yaw : {0.0f, 90.0f, 225.0f}) {
    ChaseScene s({0, 0, 0});
    s.car->transform().setRotation(platform::Quat::euler(0, yaw, 0));
    // The car is turned before its first step, with no travel direction to go by, so the camera
    // must take its bearing from this heading and be in place after a single step.
    s.step();
    Vec3 heading = s.car->transform().forward();
    Vec3 expected = s.look() - heading * 7.5f;
    EXPECT_NEAR(distance(s.camPos(), expected), 0, 1e-3f) << "yaw " << yaw;
    EXPECT_FLOAT_EQ(s.fieldOfView(), 55);
  }
}

TEST(ChaseCamera, StoppedLongEnoughItStandsBehindTheCar) {
  ChaseScene s({0, 0, 10});
  s.seconds(2);
  // Only the car stops at once; the smoothed velocity still has to run down. One second later it
  // supplies the direction, and after five more it is too small for that, so the place behind the
  // car must come from the heading.
  s.car->setVelocity({});
  s.seconds(1);
  // The smoothed velocity is small but still gives the direction.
  EXPECT_NEAR(distance(s.camPos(), s.look()), 7.5f, 1e-3f);
  s.seconds(5);
  EXPECT_LE(s.chase->smoothedVelocity().magnitude(), 1e-5f);
  EXPECT_NEAR(distance(s.camPos(), s.look() - Vec3{0, 0, 7.5f}), 0, 1e-3f);
  EXPECT_TRUE(s.cam->transform().rotation().isFinite());
}

TEST(ChaseCamera, WallTestHitsOnlyTheHitLayers) {
  struct Case {
    const char* name;
    uint32_t ignoreLayers;
    int wallLayer;
    bool pulledIn;
  };
  // The mask lists the layers to skip, so ~(1u << 8) leaves layer 8 as the only one that can be
  // hit.
  const Case cases[] = {
      {"wall on the hit layer", ~(1u << kWallLayer), kWallLayer, true},
      {"default mask ignores everything", 0xffffffffu, kWallLayer, false},
      {"wall on an ignored layer", ~(1u << kWallLayer), kWallLayer + 1, false},
  };
  for (const Case& c : cases) {
    ChaseScene s({0, 0, 10}, c.ignoreLayers);
    // After three steps the car has driven about 0.6 m, so an unobstructed camera would stand near
    // 0.6 - 7.36 = -6.76, beyond this wall. A hit brings it forward to the near face at -3.
    s.wallAt(-3, c.wallLayer);
    s.step(3);
    Vec3 look = s.look(), p = s.camPos();
    if (c.pulledIn) {
      EXPECT_NEAR(p.z, -3, 1e-3f) << c.name;
    } else {
      EXPECT_NEAR(p.z, look.z - CarCamera::trailingDistance(10), 1e-3f) << c.name;
    }
    EXPECT_NEAR(p.x, look.x, 1e-4f) << c.name;
    EXPECT_NEAR(p.y, look.y, 1e-4f) << c.name;
  }
}

TEST(ChaseCamera, StartReplacesTheHitLayersWithTheComplementOfTheIgnoredOnes) {
  ChaseScene s({0, 0, 0}, 0xffff00ffu);
  // Must be read before the first step, because starting the component replaces the full mask with
  // ~0xffff00ff = 0x0000ff00.
  EXPECT_EQ(s.chase->hitLayers(), 0xffffffffu);  // before it starts
  s.step();
  EXPECT_EQ(s.chase->hitLayers(), 0x0000ff00u);
}

TEST(ChaseCamera, TargetWithoutABodyWarnsOnceAndLeavesTheCamera) {
  test::CameraRig rig;
  platform::Object& post = rig.object("Post", {0, 0, 0});
  platform::Object& cam = rig.cameraObject("Camera", {0, 5, -20});
  auto& chase = cam.addComponent<CarCamera>();
  chase.target = platform::Ref<platform::Transform>(post.transform());
  // This camera has no target at all and must stay put as well.
  platform::Object& unset = rig.cameraObject("Unset", {1, 1, 1});
  unset.addComponent<CarCamera>();
  rig.step(10);
  EXPECT_EQ(cam.transform().position(), (Vec3{0, 5, -20}));
  EXPECT_EQ(unset.transform().position(), (Vec3{1, 1, 1}));
  // The rig clears the log when it is built, so after ten frames a count of 1 means the warning
  // was not repeated.
  EXPECT_EQ(platform::Log::count(platform::LogChannel::Warning,
                                 "CarCamera on 'Camera': the topmost object of its target ('Post') has no RigidBody"),
            1u);
}

TEST(ChaseCamera, TargetBelowTheCarUsesTheBodyOnTheTopmostObject) {
  ChaseScene s({10, 0, 0});
  platform::Object& point = s.engine.createObject("LookAt");
  point.transform().setParent(&s.car->transform(), false);
  point.transform().setLocalPosition({0, 0.5f, 0});
  s.chase->target = platform::Ref<platform::Transform>(point.transform());
  s.seconds(2);
  // The look point is measured from the child, 0.5 m above the car's centre, while the speed comes
  // from the body on the root. The car drives along x, so the trailing distance shows on that
  // axis.
  Vec3 look = point.transform().position() + Vec3{0, 1, 0};
  EXPECT_NEAR(s.camPos().x, look.x - CarCamera::trailingDistance(10), 1e-3f);
  EXPECT_NEAR(s.camPos().y, look.y, 1e-4f);
}

}  // namespace
