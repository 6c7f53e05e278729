// Meshes: the primitives' shape and winding, arrays built in code, normals, bounds, scene names.
#include <gtest/gtest.h>

#include "platform/render/mesh.h"

using namespace platform;

namespace {

// Checks mesh data without drawing it: primitive shapes against expected bounds, then meshes built
// by hand for versions, normals and bounds, then mesh names read from JSON. One winding rule runs
// through it: for a triangle listed clockwise as seen from the front, the cross product of its
// edges points out of that front, and normals have to agree. Primitives are shared between
// callers, so they are only read here, and the tests that edit use meshes of their own.
struct PrimitiveCase {
  const char* name;
  Vec3 size;  // bounds
};

class PrimitiveShape : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveShape, ClosedOrFlatWithClockwiseFrontFaces) {
  auto m = Mesh::primitive(GetParam().name);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m, Mesh::primitive(GetParam().name)) << "primitives are shared";
  EXPECT_EQ(m->triangles().size() % 3, 0u);
  ASSERT_EQ(m->normals().size(), m->vertexCount());
  ASSERT_EQ(m->uv().size(), m->vertexCount());
  Vec3 size = m->bounds().size();
  EXPECT_NEAR(size.x, GetParam().size.x, 1e-3f);
  EXPECT_NEAR(size.y, GetParam().size.y, 1e-3f);
  EXPECT_NEAR(size.z, GetParam().size.z, 1e-3f);
  const auto& v = m->vertices();
  const auto& t = m->triangles();
  for (size_t i = 0; i < t.size(); i += 3) {
    ASSERT_LT(static_cast<size_t>(t[i + 2]), v.size());
    // Clockwise seen from the front: the cross product points the way the normals face.
    Vec3 f = cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    // The sum of the corner normals serves as the face's direction. Its length does not matter, as
    // only the sign of the dot product is used.
    Vec3 n = m->normals()[t[i]] + m->normals()[t[i + 1]] + m->normals()[t[i + 2]];
    // The small slack lets a triangle with no area pass, whose cross product is zero apart from
    // rounding.
    EXPECT_GE(dot(f, n), -1e-6f) << "triangle " << i / 3;
  }
}

// The function at the end names each test after its primitive. gtest accepts only letters, digits
// and underscores there, so a primitive with another character in its name would need a different
// label.
INSTANTIATE_TEST_SUITE_P(All, PrimitiveShape,
                         ::testing::Values(PrimitiveCase{"box", {1, 1, 1}}, PrimitiveCase{"sphere", {1, 1, 1}},
                                           PrimitiveCase{"cylinder", {1, 2, 1}}, PrimitiveCase{"capsule", {1, 2, 1}},
                                           PrimitiveCase{"plane", {10, 0, 10}}, PrimitiveCase{"ramp", {1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Mesh, UnknownPrimitiveIsNull) { EXPECT_EQ(Mesh::primitive("teapot"), nullptr); }

TEST(Mesh, EveryChangeBumpsTheVersion) {
  Mesh m;
  uint64_t v = m.version();
  m.setVertices({{0, 0, 0}});
  // Only growth is checked, so a change may raise the version by more than one.
  EXPECT_GT(m.version(), v);
  v = m.version();
  m.clear();
  EXPECT_GT(m.version(), v);
  EXPECT_EQ(m.vertexCount(), 0u);
}

TEST(Mesh, RecalculatedNormalsFaceTheClockwiseSide) {
  // A ground quad laid like a skid mark: left and right of two sections, moving towards +z.
  Mesh m;
  m.setVertices({{-1, 0, 0}, {1, 0, 0}, {-1, 0, 1}, {1, 0, 1}});
  m.setTriangles({0, 2, 1, 2, 3, 1});
  m.recalculateNormals();
  // The first triangle 0, 2, 1 has edges (0, 0, 1) and (2, 0, 0), whose cross product is (0, 2,
  // 0): straight up once normalised.
  for (Vec3 n : m.normals()) { EXPECT_NEAR(n.y, 1, 1e-5f); }
}

TEST(Mesh, BadTriangleIndicesAreIgnoredByNormals) {
  Mesh m;
  m.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
  // Read in threes: 0, 2, 1 is valid, 0, 7, 1 points past the three vertices, -3, 1, 2 is
  // negative, and the last 1 has no partners. The normal checked below must come from the first
  // triangle alone.
  m.setTriangles({0, 2, 1, 0, 7, 1, -3, 1, 2, 1});  // a bad triangle, a negative one and a stray index
  m.recalculateNormals();
  ASSERT_EQ(m.normals().size(), 3u);
  EXPECT_NEAR(m.normals()[0].y, 1, 1e-5f);
}

TEST(Mesh, BoundsEncloseTheVertices) {
  Mesh m;
  m.setVertices({{-1, 2, 3}, {4, -5, 6}});
  // Each axis is taken on its own, so the corner (-1, -5, 3) is neither of the two vertices.
  EXPECT_EQ(m.bounds().min(), Vec3(-1, -5, 3));
  EXPECT_EQ(m.bounds().max(), Vec3(4, 2, 6));
}

TEST(MeshHandle, ReadsPrimitiveNamesFromSceneData) {
  struct Case {
    nlohmann::json json;
    bool ok;
    bool hasMesh;
  };
  // An empty name and null both mean "no mesh" and succeed with an empty handle, while an unknown
  // name or a value of the wrong type is an error.
  const Case cases[] = {{"box", true, true},    {"ramp", true, true},     {"", true, false},
                        {nullptr, true, false}, {"teapot", false, false}, {42, false, false}};
  for (const Case& c : cases) {
    MeshHandle h;
    std::string error;
    EXPECT_EQ(MeshHandle::fromJson(c.json, h, error), c.ok) << c.json.dump();
    EXPECT_EQ(static_cast<bool>(h), c.hasMesh) << c.json.dump();
    if (!c.ok) { EXPECT_FALSE(error.empty()); }
  }
  std::string error;
  MeshHandle h;
  MeshHandle::fromJson("teapot", h, error);
  EXPECT_NE(error.find("teapot"), std::string::npos);
  // The message has to list valid names as well as the bad one; capsule stands for that list here.
  EXPECT_NE(error.find("capsule"), std::string::npos);
}

}  // namespace
