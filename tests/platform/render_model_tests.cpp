// Models from .glb files: the node hierarchy becomes child objects with their transforms, parts
// carry their materials and textures, and broken files fail the load with one clear error.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/model.h"
#include "support/glb_writer.h"
#include "support/temp_assets.h"

using namespace platform;

namespace {

// A body with a turned wheel under it, sharing one textured triangle and one material.
std::vector<uint8_t> carLikeModel() {
  // Each builder call returns the index that later JSON refers to, so the accessors and the image
  // must be made before the meshes and textures that use them.
  testsupport::GlbWriter w;
  int pos = w.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3", 3);
  int nrm = w.floats({0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3", 3);
  int uv = w.floats({0, 0, 1, 0, 0, 1}, "VEC2", 2);
  int idx = w.indices({0, 1, 2});
  // Four RGBA pixels in row order: red, green, blue, white. The texture check later reads the
  // first one back.
  int image = w.png(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  w.doc["textures"] = {{{"source", image}}};
  // The factors are all different, so a value read into the wrong field shows up in the checks.
  // The base colour is linear, and tileMetres sits in extras because it is not a glTF material
  // field.
  w.doc["materials"] = {{{"name", "paint"},
                         {"pbrMetallicRoughness",
                          {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}},
                           {"metallicFactor", 0.25},
                           {"roughnessFactor", 0.75},
                           {"baseColorTexture", {{"index", 0}}}}},
                         {"emissiveFactor", {1.0, 0.5, 0.0}},
                         {"extras", {{"tileMetres", 12}}}}};
  w.doc["meshes"] = {
      {{"name", "tri"},
       {"primitives",
        {{{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}}}, {"indices", idx}, {"material", 0}}}}}};
  // Both nodes draw mesh 0. The wheel is reached only through the body's children list, since the
  // scene names node 0 alone. Its quaternion is in x, y, z, w order: 0.7071 in y and w is a 90
  // degree turn about y.
  w.doc["nodes"] = {{{"name", "Body"}, {"mesh", 0}, {"translation", {0, 0.5, 0}}, {"children", {1}}},
                    {{"name", "Wheel"}, {"mesh", 0}, {"translation", {1, 0, 2}}, {"rotation", {0, 0.70710678, 0, 0.70710678}}}};
  w.doc["scenes"] = {{{"nodes", {0}}}};
  w.doc["scene"] = 0;
  return w.bytes();
}

// Gives each test its own assets folder and an engine opened on it, with a small first scene
// holding "keeper". That object lets a test tell whether a failed load left the open scene alone.
// The folder is declared before the engine, so it is destroyed after it.
struct ModelTest : ::testing::Test {
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    assets.write("build.json", R"(["first"])");
    assets.write("scenes/first.json", R"({"objects": [{"id": "keeper"}]})");
    std::string error;
    ASSERT_TRUE(useAssetsFolder(engine, assets.dir(), error)) << error;
  }
  void TearDown() override { Log::clear(); }
  // The empty write goes first because std::ofstream makes no folders: the second write relies on
  // models/ being there already. Binary mode keeps the bytes free of newline translation.
  void writeModel(const std::string& name, const std::vector<uint8_t>& bytes) {
    assets.write("models/" + name, "");
    std::ofstream(assets.path("models/" + name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The model name is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
  // The holder sits at z = 5 so that world positions show whether the parent's transform is
  // applied.
  bool loadHolder(const std::string& model, std::string& error) {
    return loadSceneText(engine, R"({"objects": [{"id": "holder", "position": [0, 0, 5], "model": ")" + model + R"("}]})", error);
  }

  testsupport::TempAssets assets;
  Engine engine;
};

TEST_F(ModelTest, NodesBecomeChildObjectsWithTheirTransformsMaterialsAndTextures) {
  writeModel("car.glb", carLikeModel());
  std::string error;
  ASSERT_TRUE(loadHolder("models/car.glb", error)) << error;

  // Objects are found by path: the holder from the scene, then the file's node names as its
  // descendants.
  Object* body = engine.find("holder/Body");
  Object* wheel = engine.find("holder/Body/Wheel");
  ASSERT_TRUE(body && wheel);
  // World position: the body's own 0.5 in y, and the holder's 5 in z because the body's
  // translation there is 0.
  EXPECT_NEAR(body->transform().position().y, 0.5f, 1e-5f);
  EXPECT_NEAR(body->transform().position().z, 5.0f, 1e-5f);
  // The file's +x is the game's -x; a quarter turn about the file's y turns forward to the game's -x.
  Vec3 p = wheel->transform().localPosition();
  // The file's translation (1, 0, 2) arrives as (-1, 0, 2): only x changes sign.
  EXPECT_NEAR(p.x, -1, 1e-5f);
  EXPECT_NEAR(p.z, 2, 1e-5f);
  Vec3 f = wheel->transform().forward();
  EXPECT_NEAR(f.x, -1, 1e-4f);
  EXPECT_NEAR(f.z, 0, 1e-4f);

  auto* renderer = wheel->getComponent<MeshRenderer>();
  auto* filter = wheel->getComponent<MeshFilter>();
  ASSERT_TRUE(renderer && filter && filter->mesh);
  // The file's linear base colour shows as the renderer's sRGB colour.
  EXPECT_NEAR(renderer->color.r, std::pow(0.5f, 1 / 2.2f), 1e-3f);
  // Blue is 1.0, which the power curve leaves alone, while red's 0.5 rises to about 0.73. Checking
  // both tells a real conversion from a plain scale.
  EXPECT_NEAR(renderer->color.b, 1.0f, 1e-3f);
  EXPECT_FLOAT_EQ(renderer->material.getFloat("_Metallic"), 0.25f);
  EXPECT_FLOAT_EQ(renderer->material.getFloat("_Roughness"), 0.75f);
  EXPECT_FLOAT_EQ(renderer->material.getVector("_Emission").y, 0.5f);
  EXPECT_FLOAT_EQ(renderer->material.getFloat("_TileMetres"), 12.0f) << "the texture tiles in metres of the placed object";
  // The renderer holds a key to the texture, not the pixels, so the lookup must succeed before the
  // pixel checks can dereference it.
  const ImageTexture* tex = imageTexture(renderer->texture);
  ASSERT_NE(tex, nullptr) << renderer->texture;
  EXPECT_EQ(tex->width, 2);
  EXPECT_EQ(tex->rgba[0], 255);  // the first pixel is red
  EXPECT_EQ(tex->rgba[1], 0);

  // Mirrored and rewound: still clockwise seen along its normals, as the game's meshes are.
  const Mesh& m = *filter->mesh;
  // triangles() is a flat list of vertex indices, three to a triangle, so one triangle gives 3.
  ASSERT_EQ(m.triangles().size(), 3u);
  const auto& v = m.vertices();
  const auto& t = m.triangles();
  EXPECT_NEAR(v[1].x, -1, 1e-6f);
  // Mirroring x turns a triangle's winding round. With vertices (0,0,0), (-1,0,0), (0,1,0) and
  // normal (0,0,1), the old order 0, 1, 2 gives a cross product of (0,0,-1) and a dot of -1. Only
  // swapping two indices makes it positive.
  EXPECT_GT(dot(cross(v[t[1]] - v[t[0]], v[t[2]] - v[t[0]]), m.normals()[0]), 0);
  ASSERT_EQ(m.uv().size(), 3u);
}

TEST_F(ModelTest, BrokenOrMissingFilesGiveOneErrorNamingTheFileAndTheSceneGoesOn) {
  std::vector<uint8_t> good = carLikeModel();
  // Half the bytes keep the header intact, so the file still declares its full length but ends
  // early.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> wrongMagic = good;
  // Byte 3 is the F of the "glTF" magic at the start of the file.
  wrongMagic[3] = 'X';
  std::vector<uint8_t> badJson = good;
  // The 12-byte file header and the 8-byte chunk header come first, so byte 20 is the first
  // character of the JSON chunk.
  badJson[20] = '#';
  // Empty bytes mean the file is never written, which makes the missing-file case. An empty reason
  // matches any message, because find("") returns 0.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  };
  for (const Case& c : {Case{"truncated.glb", truncated, "cut short"}, Case{"magic.glb", wrongMagic, "glTF"},
                        Case{"json.glb", badJson, ""}, Case{"missing.glb", {}, "cannot be read"}}) {
    SCOPED_TRACE(c.name);
    if (!c.bytes.empty()) writeModel(c.name, c.bytes);
    // Each round starts from a freshly loaded first scene, so "keeper" cannot be missing because
    // of an earlier round. The log is cleared after this load so that the count below covers the
    // failing load alone.
    ASSERT_TRUE(engine.scenes().loadNow("first"));
    Log::clear();
    std::string error;
    EXPECT_FALSE(loadHolder(std::string("models/") + c.name, error));
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find("'holder'"), std::string::npos) << error;
    EXPECT_NE(error.find("model"), std::string::npos) << error;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    size_t errors = 0;
    // The comparison adds 1 for an error entry and 0 for others. Exactly one is wanted: a failure
    // reported at several layers would fail here.
    for (const LogEntry& e : Log::entries()) errors += e.channel == LogChannel::Error;
    EXPECT_EQ(errors, 1u) << error;
    // The scene that was open stays, and a good model still loads afterwards.
    EXPECT_NE(engine.find("keeper"), nullptr);
  }
  // The failures above must leave nothing behind that stops a sound file from loading in the same
  // engine.
  writeModel("good.glb", good);
  std::string error;
  EXPECT_TRUE(loadHolder("models/good.glb", error)) << error;
}

TEST_F(ModelTest, AModelMayNotReachOutsideItsFileOrTheAssetsFolder) {
  testsupport::GlbWriter w;
  // The buffer points at a file on disk instead of the data packed in the .glb, which the loader
  // must refuse.
  w.doc["buffers"] = {{{"uri", "/etc/passwd"}, {"byteLength", 10}}};
  std::string error;
  std::vector<uint8_t> bytes = w.bytes();
  // Loads straight from memory. No file called outside.glb is written; the name is there for the
  // error message to quote.
  EXPECT_EQ(Model::fromBytes(bytes, "outside.glb", error), nullptr);
  EXPECT_NE(error.find("outside.glb"), std::string::npos) << error;
  EXPECT_FALSE(loadHolder("../secret.glb", error));
  EXPECT_NE(error.find("inside the assets folder"), std::string::npos) << error;
}

}  // namespace
