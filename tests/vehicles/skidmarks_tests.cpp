// The skid-mark manager: sections and strips, the ring, the mesh it rebuilds (in place), the
// companion on every wheel collider, and the simulated wheel's marks.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/mesh_renderer.h"
#include "simcar_fixture.h"
#include "vehicles/simcar/skidmarks.h"

using namespace platform;
using simcar::Skidmarks;
using simcar::WheelSkidmarks;
using simcar_test::SimCar;
using simcar_test::SimcarScene;

namespace {

class Marks : public SimcarScene {
 public:
  void SetUp() override {
    SimcarScene::SetUp();
    Object& o = scene.object("Skidmarks", {3, 1, -2});
    o.addComponent<MeshFilter>();
    o.addComponent<MeshRenderer>().vertexColorAlpha = true;
    marks = &o.addComponent<Skidmarks>();
  }
  // A straight strip along +z, one section a metre.
  int strip(int n, int last = -1, float z0 = 0) {
    for (int i = 0; i < n; ++i) last = marks->AddSkidMark({0, 0, z0 + static_cast<float>(i)}, {0, 1, 0}, 0.5f, last);
    return last;
  }
  Mesh& mesh() { return *marks->mesh(); }
  Skidmarks* marks = nullptr;
};

}  // namespace

TEST_F(Marks, AStripShowsFromItsSecondSegment) {
  step();  // start: the manager moves to the origin
  EXPECT_EQ(marks->transform().position(), Vec3());
  int first = marks->AddSkidMark({0, 0, 0}, {0, 1, 0}, 0.5f, -1);
  EXPECT_EQ(first, 0);
  int second = marks->AddSkidMark({0, 0, 1}, {0, 1, 0}, 0.5f, first);
  step();
  ASSERT_EQ(mesh().vertexCount(), 4u) << "one segment";
  const auto& v = mesh().vertices();
  EXPECT_EQ(v[0], v[2]) << "the first segment has no area";
  EXPECT_EQ(v[1], v[3]);
  EXPECT_NEAR(v[2].y, 0.02f, 1e-6f) << "lifted by the ground offset";
  EXPECT_NEAR(std::fabs(v[2].x - v[3].x), 0.275f, 1e-6f);
  marks->AddSkidMark({0, 0, 2}, {0, 1, 0}, 1, second);
  step();
  ASSERT_EQ(mesh().vertexCount(), 8u);
  const auto& w = mesh().vertices();
  EXPECT_NEAR((w[6] - w[4]).magnitude(), 1, 1e-5f) << "the second segment is a visible quad";
  EXPECT_EQ(mesh().colors()[4], Color(0, 0, 0, 0.5f));
  EXPECT_EQ(mesh().colors()[6], Color(0, 0, 0, 1));
  EXPECT_EQ(mesh().uv()[5], Vec2(1, 0));
  EXPECT_EQ(mesh().uv()[6], Vec2(0, 1));
  EXPECT_EQ(std::vector<int>(mesh().triangles().begin() + 6, mesh().triangles().end()), (std::vector<int>{4, 6, 5, 6, 7, 5}));
  EXPECT_EQ(mesh().tangents()[6].w, 1.0f);
}

TEST_F(Marks, IntensityIsCappedAndANegativeOneAddsNothing) {
  int n = marks->AddSkidMark({}, {0, 1, 0}, 1.5f, -1);
  EXPECT_EQ(marks->skidmarks[static_cast<size_t>(n)].intensity, 1.0f);
  EXPECT_EQ(marks->AddSkidMark({}, {0, 1, 0}, -0.1f, n), -1);
  EXPECT_EQ(marks->numMarks, 1);
  // A single section (a wheel that slipped for one step) draws nothing.
  step();
  EXPECT_EQ(mesh().vertexCount(), 0u);
}

TEST_F(Marks, TheRingReusesTheOldestSlotsWithoutAllocating) {
  const int k = 5;
  strip(1024 + k);
  EXPECT_EQ(marks->numMarks, 1024 + k);
  EXPECT_NEAR(marks->skidmarks[0].pos.z, 1024, 1e-3f) << "section 1024 lives in slot 0";
  step();
  // Sections 5..1028 are stored; a segment needs its predecessor stored and newer than the
  // oldest: sections 7..1028, so 1022 segments.
  EXPECT_EQ(marks->segmentCount(), 1022);
  EXPECT_EQ(mesh().vertexCount(), 4u * 1022);
  const Vec3* storage = mesh().vertices().data();
  strip(3, 1024 + k - 1, 1024 + k);
  step();
  EXPECT_EQ(marks->segmentCount(), 1022);
  EXPECT_EQ(mesh().vertices().data(), storage) << "the mesh keeps its arrays";
}

TEST_F(Marks, EveryWheelColliderLaysMarksAsItSlidesSideways) {
  flatGround();
  test::CarParts arcade = scene.car({0, 0.6f, 0});
  step(40);
  for (auto* wheel : arcade.wheels) ASSERT_NE(wheel->getComponent<WheelSkidmarks>(), nullptr);
  WheelSkidmarks* fl = arcade.wheels[0]->getComponent<WheelSkidmarks>();
  EXPECT_EQ(fl->skidmarks.get(), marks);
  EXPECT_EQ(fl->skidCaller.get(), arcade.body);
  EXPECT_EQ(marks->numMarks, 0) << "no marks while it stands";
  arcade.rigidbody->setVelocity({8, 0, 0});  // thrown sideways
  step();
  // The companion reads the contact of the step before its own, in the next fixed step.
  WheelHit hit;
  ASSERT_TRUE(arcade.wheels[0]->getGroundHit(hit));
  ASSERT_GT(std::fabs(hit.sidewaysSlip), 0.4f);
  const Vec3 velocity = arcade.rigidbody->velocity();
  step();
  ASSERT_GE(fl->lastSkidmark, 0);
  const auto& section = marks->skidmarks[static_cast<size_t>(fl->lastSkidmark)];
  EXPECT_NEAR(section.intensity, std::fabs(hit.sidewaysSlip) * 0.5f, 1e-5f);
  // Laid two steps of travel ahead of the contact.
  EXPECT_NEAR(section.pos.x, hit.point.x + velocity.x * 0.04f, 1e-3f);
  EXPECT_NEAR(section.pos.y, hit.point.y + 0.02f, 1e-3f);
  step(200);
  EXPECT_EQ(fl->lastSkidmark, -1) << "the strip ends when the slide does";
}

TEST_F(SimcarScene, WithoutAManagerTheCompanionSaysSoOnce) {
  flatGround();
  test::CarParts arcade = scene.car({0, 0.6f, 0});
  arcade.wheels[0]->gameObject().addComponent<WheelSkidmarks>();
  step(5);
  EXPECT_EQ(Log::count(LogChannel::Info, "No skidmarks object found. Skidmarks will not be drawn"), 1u);
}

TEST_F(Marks, ASpinningSimulatedWheelMarksByItsSlipRatio) {
  flatGround();
  SimCar car = makeCar({0, 0.2f, 0}, false);
  step(100);
  simcar::Wheel& w = *car.wheels[2];
  EXPECT_EQ(w.skid.get(), marks);
  w.angularVelocity = 60;  // a burnout
  step();
  ASSERT_GT(std::fabs(w.slipRatio), 0.2f);
  ASSERT_GE(w.lastSkid, 0);
  EXPECT_NEAR(marks->skidmarks[static_cast<size_t>(w.lastSkid)].intensity, std::min(1.0f, std::fabs(w.slipRatio) - 0.2f), 1e-5f);
  step(200);
  EXPECT_EQ(w.lastSkid, -1);
}
