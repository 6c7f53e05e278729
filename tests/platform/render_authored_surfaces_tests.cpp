// Values scene files give mesh renderers and mesh filters: shader properties and height fields.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace {

using Json = nlohmann::json;
using platform::Material;
using platform::MeshHandle;

TEST(AuthoredMaterial, NumbersAreFloatsAndListsAreVectors) {
  Material m;
  std::string error;
  ASSERT_TRUE(Material::fromJson(Json::parse(R"({"_TextureScale": 20, "_Emission": [1, 0.5, 0]})"), m, error)) << error;
  // The 20 is written as an integer in the JSON and still has to be readable as a float.
  EXPECT_FLOAT_EQ(m.getFloat("_TextureScale"), 20);
  EXPECT_FLOAT_EQ(m.getVector("_Emission").y, 0.5f);
  EXPECT_FLOAT_EQ(m.getVector("_Emission").w, 1);  // a colour without alpha is opaque
}

TEST(AuthoredMaterial, MalformedValuesAreRefusedWithTheirName) {
  struct Case {
    const char* text;
    const char* named;  // what the error must name: the property, or what the whole value should be
  };
  for (auto [text, named] : {Case{R"([1, 2])", "shader property names"}, Case{R"({"_Gloss": "shiny"})", "_Gloss"},
                             Case{R"({"_Emission": [1, 2]})", "_Emission"}, Case{R"({"_Emission": [1, "a", 0]})", "_Emission"},
                             Case{R"({"_Big": 1e300})", "_Big"}}) {
    SCOPED_TRACE(text);
    Material m;
    std::string error;
    // In turn: a list where an object of properties is wanted, text for a number, a list of two, a
    // list holding text, and 1e300, which fits a double but not a float.
    EXPECT_FALSE(Material::fromJson(Json::parse(text), m, error));
    // The error has to carry the name, so that whoever wrote the scene file can find the value
    // among many.
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
}

TEST(AuthoredHeightField, GridStartsAtTheOriginWithRowsAlongZ) {
  MeshHandle h;
  std::string error;
  ASSERT_TRUE(MeshHandle::fromJson(Json::parse(R"({"heights": [[0, 0, 0], [1, 1, 1]], "cellSize": 2})"), h, error)) << error;
  // Two rows of three heights give six vertices, stored row by row: the index is row * 3 + column.
  ASSERT_EQ(h->vertexCount(), 6u);
  EXPECT_FLOAT_EQ(h->vertices()[2].x, 4);  // row 0, column 2
  EXPECT_FLOAT_EQ(h->vertices()[3].z, 2);  // row 1, column 0
  EXPECT_FLOAT_EQ(h->vertices()[3].y, 1);
  // Two cells, two triangles to a cell and three indices to a triangle make 12.
  EXPECT_EQ(h->triangles().size(), 12u);
  // A slope rising towards +z tilts every normal back, towards -z, and keeps it up.
  for (auto n : h->normals()) {
    // The ground climbs 1 m over 2 m, so the normal is (0, 2, -1) brought to unit length, with y
    // about 0.89 and z about -0.45.
    EXPECT_GT(n.y, 0.8f);
    EXPECT_LT(n.z, 0);
  }
}

TEST(AuthoredHeightField, FlatGroundFacesStraightUp) {
  MeshHandle h;
  std::string error;
  // The cell size is left out here, so it is optional.
  ASSERT_TRUE(MeshHandle::fromJson(Json::parse(R"({"heights": [[3, 3], [3, 3]]})"), h, error)) << error;
  for (auto n : h->normals()) EXPECT_FLOAT_EQ(n.y, 1);
}

TEST(AuthoredHeightField, MalformedGridsAreRefused) {
  for (const char* text : {R"({"heights": [[0, 0]]})", R"({"heights": [[0, 0], [0]]})", R"({"heights": [[0, 0], [0, "x"]]})",
                           R"({"heights": [[0, 0], [0, 0]], "cellSize": 0})", R"({"heights": [[0, 0], [0, 0]], "cellSize": -1})",
                           R"({"heights": [[0, 0], [0, 0]], "size": 3})", R"({"heights": 5})"}) {
    SCOPED_TRACE(text);
    MeshHandle h;
    std::string error;
    EXPECT_FALSE(MeshHandle::fromJson(Json::parse(text), h, error));
    EXPECT_FALSE(error.empty());
    // The handle starts empty and has to stay so: a refused grid must not leave a half-built mesh
    // behind.
    EXPECT_FALSE(h);
  }
}

TEST(AuthoredVertexArrays, ATriangleListBecomesAMeshWithNormalsFacingItsFront) {
  // A 2 x 2 m square on the ground, clockwise seen from above, so it faces up.
  MeshHandle h;
  std::string error;
  // Both triangles run the same way round. For the first, the edges (0, 0, 2) and (2, 0, 2) have
  // the cross product (0, 4, 0), which points up.
  ASSERT_TRUE(MeshHandle::fromJson(Json::parse(R"({"vertices": [[0, 0, 0], [0, 0, 2], [2, 0, 2], [2, 0, 0]],
      "triangles": [0, 1, 2, 0, 2, 3], "uv": [[0, 0], [0, 1], [1, 1], [1, 0]]})"),
                                   h, error))
      << error;
  ASSERT_EQ(h->vertexCount(), 4u);
  EXPECT_EQ(h->triangles().size(), 6u);
  ASSERT_EQ(h->uv().size(), 4u);
  // The texture coordinates keep the order of the vertices, so entry 2 is the [1, 1] given for the
  // third corner.
  EXPECT_FLOAT_EQ(h->uv()[2].x, 1);
  for (auto n : h->normals()) EXPECT_NEAR(n.y, 1, 1e-5f);
}

TEST(AuthoredVertexArrays, MalformedArraysAreRefused) {
  for (const char* text : {R"({"vertices": [[0, 0, 0], [1, 0, 0]], "triangles": [0, 1, 1]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 3]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, -1]})",
                           R"({"vertices": [[0, 0, 0], [1, 0], [0, 0, 1]], "triangles": [0, 1, 2]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, "x"], [0, 0, 1]], "triangles": [0, 1, 2]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 2], "uv": [[0, 0]]})",
                           R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 1]], "triangles": [0, 1, 2], "colour": 1})",
                           R"({"vertices": 3, "triangles": [0, 1, 2]})"}) {
    SCOPED_TRACE(text);
    MeshHandle h;
    std::string error;
    // In turn: too few vertices, indices that are no multiple of three, an index of 3 where 2 is
    // the last, a negative index, a vertex of two numbers, one holding text, no triangles at all,
    // one uv for three vertices, an unknown key, and vertices that are no list.
    EXPECT_FALSE(MeshHandle::fromJson(Json::parse(text), h, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(h);
  }
}

}  // namespace
