// The ground height field's own ray test and sweep clearance against Bullet's answers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "platform/physics/ground_height_field.h"

namespace platform {
namespace {

// Every hit a ray test reports, in order, with the nearest-hit rule of Bullet's closest-ray
// callback.
struct Recorder : btCollisionWorld::RayResultCallback {
  struct Hit {
    btScalar fraction;
    btVector3 normal;
    int part, triangle;
  };
  std::vector<Hit> hits;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    EXPECT_TRUE(normalInWorld);
    // The -9 marks a hit without shape info, so that info missing on one side shows up as a
    // mismatch with a real index.
    hits.push_back({r.m_hitFraction, r.m_hitNormalLocal, r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -9,
                    r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -9});
    // Pulling the limit in makes the tester drop later hits that are farther away. What gets
    // recorded therefore depends on the order in which triangles are tested, and two lists agree
    // only if that order does.
    m_closestHitFraction = r.m_hitFraction;
    return r.m_hitFraction;
  }
};

// Stricter than ==, which treats 0.0 and -0.0 as equal. The cast compiles only while btScalar is
// 32 bits wide.
bool sameBits(btScalar a, btScalar b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Members are destroyed in reverse order: the object goes before the shape it points to, and the
// shape before the heights it was built from. Keep heights, shape and object in this order.
struct Ground {
  std::vector<float> heights;
  std::unique_ptr<GroundHeightField> shape;
  btCollisionObject object;
  int columns, rows;
  Ground(int c, int r, btVector3 scale, const btTransform& at, std::mt19937& rng) : columns(c), rows(r) {
    std::uniform_real_distribution<float> h(-2, 3);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < c * r; ++i) {
      heights.push_back(h(rng));
      // The shape is given the true range of its heights; Bullet centres a height field vertically
      // on the middle of that range.
      lo = std::min(lo, heights.back());
      hi = std::max(hi, heights.back());
    }
    shape = std::make_unique<GroundHeightField>(c, r, heights.data(), lo, hi);
    shape->setLocalScaling(scale);
    object.setCollisionShape(shape.get());
    object.setWorldTransform(at);
  }
  // A world point over grid coordinates (cells from the first corner) at a local height.
  btVector3 at(float column, float row, float height) const {
    btVector3 s = shape->getLocalScaling();
    // The grid is centred on the local origin: with 9 columns and a scale of 4, column 0 lies at x
    // = -16 and column 4 at 0. The height is used as given and not multiplied by the y scale.
    btVector3 local((column - 0.5f * (columns - 1)) * s.x(), height, (row - 0.5f * (rows - 1)) * s.z());
    return object.getWorldTransform() * local;
  }
};

// Runs one ray both ways; returns whether the ground's own test answered it.
bool compareRay(const Ground& g, const btVector3& from, const btVector3& to, btScalar nearestSoFar) {
  Recorder bullet, ours;
  // Both start from the same limit, as if something at that fraction had already been hit.
  bullet.m_closestHitFraction = ours.m_closestHitFraction = nearestSoFar;
  btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), to);
  btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&g.object), g.shape.get(), g.object.getWorldTransform(),
                                  bullet);
  // A false return hands the ray to Bullet. Any hit already reported by then would be counted
  // twice, so the recorder has to be empty.
  if (!g.shape->rayTest(g.object, from, to, ours)) {
    EXPECT_TRUE(ours.hits.empty()) << "a ray left to Bullet reports nothing";
    return false;
  }
  EXPECT_EQ(ours.hits.size(), bullet.hits.size());
  // A difference in count has been reported above; the shorter length keeps the loop from reading
  // past either list.
  for (size_t i = 0; i < std::min(ours.hits.size(), bullet.hits.size()); ++i) {
    const auto &o = ours.hits[i], &w = bullet.hits[i];
    EXPECT_TRUE(sameBits(o.fraction, w.fraction)) << o.fraction << " vs " << w.fraction;
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(sameBits(o.normal[k], w.normal[k])) << k << ": " << o.normal[k] << " vs " << w.normal[k];
    EXPECT_EQ(o.part, w.part);
    EXPECT_EQ(o.triangle, w.triangle);
  }
  return true;
}

TEST(GroundHeightField, RaysWithinACellHitAsBulletsOwnTestToTheBit) {
  // The fixed seed gives the same heights and rays on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 1);
  struct Case {
    const char* what;
    btVector3 scale;
    btTransform at;
  } cases[] = {
      {"unit cells at the origin", {1, 1, 1}, btTransform::getIdentity()},
      {"wide cells, moved", {4, 1, 4}, btTransform(btQuaternion::getIdentity(), btVector3(-300, 2, 55))},
      {"uneven cells, scaled heights", {2.5f, 1.7f, 1.3f}, btTransform(btQuaternion::getIdentity(), btVector3(10, -3, 7))},
      {"turned and tilted",
       {3, 1, 2},
       btTransform(btQuaternion(btVector3(0.3f, 1, 0.1f).normalized(), 0.7f), btVector3(5, 1, -2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ground g(9, 7, c.scale, c.at, rng);
    int answered = 0, total = 0;
    for (int i = 0; i < 4000; ++i) {
      // Mostly short rays down through the grid, some slanted, some long, some from below.
      float col = -1 + u(rng) * (g.columns + 1), row = -1 + u(rng) * (g.rows + 1);
      // The drift is in cells: none for every fourth ray, up to 1.5 either way for other multiples
      // of 7, and up to 0.1 for the rest, which mostly stay within one cell.
      float drift = i % 4 == 0 ? 0.0f : (u(rng) - 0.5f) * (i % 7 == 0 ? 3.0f : 0.2f);
      // Every fifth ray ends at a local height between 1 and 2, so some stop short of the ground
      // and have to report no hit.
      float top = 4 + 3 * u(rng), bottom = i % 5 == 0 ? 1 + u(rng) : -3 - 2 * u(rng);
      btVector3 from = g.at(col, row, top), to = g.at(col + drift, row - drift * 0.5f, bottom);
      if (i % 11 == 0) std::swap(from, to);
      // Every third ray starts with a limit between 0.3 and 1, so that hits beyond something
      // nearer have to be dropped.
      btScalar nearest = i % 3 == 0 ? 0.3f + 0.7f * u(rng) : 1.0f;
      answered += compareRay(g, from, to, nearest) ? 1 : 0;
      ++total;
    }
    // compareRay checks little when the ground declines a ray, so a rayTest that declined them all
    // would pass without this lower bound of 1333 answers.
    EXPECT_GT(answered, total / 3) << "most rays within one cell are answered here";
  }
}

TEST(GroundHeightField, RaysOnEdgesCornersAndOutsideAreLeftToBulletOrAgree) {
  std::mt19937 rng(11);
  Ground g(5, 5, {2, 1, 2}, btTransform(btQuaternion::getIdentity(), btVector3(1, 0, 1)), rng);
  // Grid coordinates on a 5 by 5 field, where 0 to 4 is inside: (1, 1) is a grid point, (1.5, 1)
  // lies on an edge, (1.5, 1.5) on a cell's diagonal, and (2, 7) is outside.
  const float spots[][2] = {{1, 1}, {1.5f, 1},      {1, 1.5f},  {1.5f, 1.5f}, {1.25f, 1.75f},     {0, 0},
                            {4, 4}, {3.999f, 2.5f}, {-0.5f, 2}, {2, 7},       {2.0001f, 2.9999f}, {0.7f, 0.3f}};
  for (auto& s : spots) {
    SCOPED_TRACE(testing::Message() << s[0] << ", " << s[1]);
    // The result is not used, since either outcome is allowed here; the checks inside compareRay
    // are what count.
    compareRay(g, g.at(s[0], s[1], 5), g.at(s[0], s[1], -5), 1);
  }
  const float nan = std::nanf("");
  Recorder r;
  // Called directly and not through compareRay, so Bullet is never given the NaN ray.
  EXPECT_FALSE(g.shape->rayTest(g.object, btVector3(nan, 0, 0), btVector3(0, -5, 0), r)) << "no answer for a broken ray";
  EXPECT_TRUE(r.hits.empty());
}

TEST(GroundHeightField, ClearanceIsTheGroundsHighestPointUnderTheBox) {
  std::vector<float> heights(6 * 6, 0.0f);
  heights[2 * 6 + 3] = 2;  // one peak of 2 m at column 3, row 2
  GroundHeightField shape(6, 6, heights.data(), 0, 2);
  shape.setLocalScaling({2, 1, 2});
  btCollisionObject ground;
  ground.setCollisionShape(&shape);
  // The range 0 to 2 is centred on 1, so raising the object by 1 makes world heights equal the raw
  // ones: flat ground at 0, the peak at 2.
  ground.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, 0)));  // local heights -1 .. 1
  // Grid point (3, 2) is at world x = (3 - 2.5) * 2 = 1, z = (2 - 2.5) * 2 = -1, height 2.
  struct Case {
    const char* what;
    btVector3 lo, hi;
    btScalar clearance;
    bool clear;
  } cases[] = {
      {"above the peak", {0.5f, 2.2f, -1.5f}, {1.5f, 3, -0.5f}, 0.1f, true},
      {"too close above the peak", {0.5f, 2.05f, -1.5f}, {1.5f, 3, -0.5f}, 0.1f, false},
      {"low, far from the peak", {-5, 0.3f, 3}, {-4, 1, 4}, 0.1f, true},
      {"low, in a cell with the peak at a corner", {2.5f, 0.3f, -1}, {2.9f, 1, -0.5f}, 0.1f, false},
      {"low, in the next cell", {4.5f, 0.3f, -1}, {4.9f, 1, -0.5f}, 0.1f, true},
      {"below the flat ground", {-5, -1, 3}, {-4, 1, 4}, 0.1f, false},
      {"beside the grid", {100, -50, 100}, {101, -49, 101}, 0.1f, true},
      {"wider than the quick check", {-1000, 5, -1000}, {1000, 6, 1000}, 0.1f, false},
  };
  // False means only that clearance was not established: the very wide box is refused although it
  // is 3 m above the peak.
  for (const Case& c : cases) EXPECT_EQ(shape.clearOf(ground, c.lo, c.hi, c.clearance), c.clear) << c.what;
}

}  // namespace
}  // namespace platform
