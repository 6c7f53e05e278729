// Copies of live hierarchies and prefab files at run time.
#include <gtest/gtest.h>

#include "data_probe_components.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/instantiate.h"
#include "platform/data/scene_file.h"
#include "support/temp_assets.h"

using namespace platform;
using probes::TestProbe;

namespace {

// Loads a small scene whose template refers to objects in every way a copy has to handle: to its
// own child, to itself, to an object outside, and from inside a list, a nested value and an event
// binding. Tests then copy it, or build a prefab file, and compare the probes.
struct InstantiateTest : ::testing::Test {
  void SetUp() override {
    Log::setEcho(false);
    Log::clear();
    assets.write("build.json", R"(["level"])");
    // The dust probe refers to "puff", which is listed after it, so references can only be
    // resolved once all the objects in the file are known.
    assets.write("prefabs/dust.json", R"({"objects": [
      {"id": "dust", "name": "Dust", "components": [{"type": "Tests.TestProbe", "count": 9, "peer": {"ref": "puff"}}]},
      {"id": "puff", "components": [{"type": "Tests.TestProbe", "label": "puff"}]}]})");
    std::string error;
    ASSERT_TRUE(useAssetsFolder(engine, assets.dir(), error)) << error;
    ASSERT_TRUE(loadSceneText(engine, R"({"objects": [
      {"id": "outside", "components": [{"type": "Tests.TestProbe"}]},
      {"id": "template", "position": [5, 0, 0], "components": [{"type": "Tests.TestProbe", "count": 3, "label": "t",
        "peer": {"ref": "child"}, "target": {"ref": "outside"}, "list": [{"ref": "template"}, {"ref": "outside"}],
        "curve": {"marker": {"ref": "child"}},
        "onFire": [{"target": "child", "component": "Tests.TestProbe", "method": "Ping"}]}]},
      {"id": "child", "parent": "template", "active": false, "position": [0, 1, 0],
       "components": [{"type": "Tests.TestProbe", "peer": {"ref": "template"}, "enabled": false}]}
    ]})",
                              error))
        << error;
  }

  // Declared before the engine, so the files outlive it.
  testsupport::TempAssets assets;
  Engine engine;
};

TEST_F(InstantiateTest, CopiesTheHierarchyAndMapsReferencesInsideIt) {
  Object& original = *engine.find("template");
  // The position passed in replaces the template's own (5, 0, 0).
  Object& copy = instantiate(original, Vec3(0, 0, 10), Quat::euler(0, 90, 0));
  ASSERT_NE(&copy, &original);
  EXPECT_EQ(copy.name(), "template");
  EXPECT_EQ(copy.transform().parent(), nullptr);
  EXPECT_EQ(copy.transform().position(), Vec3(0, 0, 10));
  ASSERT_EQ(copy.transform().childCount(), 1u);
  Object& child = copy.transform().child(0).gameObject();
  // An inactive child is copied too, and stays inactive.
  EXPECT_FALSE(child.activeSelf());
  TestProbe* p = copy.getComponent<TestProbe>();
  TestProbe* cp = child.getComponent<TestProbe>();
  ASSERT_TRUE(p && cp);
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(p->label, "t");
  // One creation for the copy's own component; the counter is not carried over from the original.
  EXPECT_EQ(p->creations, 1);
  EXPECT_EQ(p->createdCount, 3);  // fields are in place before onCreate
  EXPECT_TRUE(p->createdWithPeer);
  EXPECT_EQ(p->peer.get(), cp);  // inside: the copy's
  // The reference back from child to parent is mapped as well, so the two copies point at each
  // other and not at the originals.
  EXPECT_EQ(cp->peer.get(), p);
  EXPECT_EQ(p->target.get(), engine.find("outside"));  // outside: unchanged
  // References inside containers follow the same rule: the template's entry for itself becomes the
  // copy.
  EXPECT_EQ(p->list[0].get(), &copy);
  EXPECT_EQ(p->curve.marker.get(), &child);
  EXPECT_FALSE(cp->enabled());
  ASSERT_EQ(p->onFire.bindings.size(), 1u);
  // An event on the copy must call the copy's child; left unmapped, it would ping the original.
  EXPECT_EQ(p->onFire.bindings[0].target.get(), &child);
  // The copy joins the active scene.
  EXPECT_EQ(copy.scene(), engine.scenes().activeScene().id);
  // The original is untouched.
  EXPECT_EQ(original.getComponent<TestProbe>()->peer.get(), original.transform().child(0).gameObject().getComponent<TestProbe>());
}

TEST_F(InstantiateTest, BuildsPrefabFilesAtRunTime) {
  Object* dust = instantiatePrefab("prefabs/dust.json", Vec3(1, 2, 3), Quat());
  ASSERT_TRUE(dust);
  EXPECT_EQ(dust->name(), "Dust");
  // The file gives no position, so this can only come from the argument.
  EXPECT_EQ(dust->transform().position(), Vec3(1, 2, 3));
  TestProbe* p = dust->getComponent<TestProbe>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->creations, 1);
  // Reading the label through the peer shows that the reference within the file was resolved to
  // the other object.
  EXPECT_EQ(p->peer->label, "puff");
  EXPECT_TRUE(engine.isLive(*dust));
  // Clears earlier entries, so the count below belongs to the missing file alone.
  Log::clear();
  // A missing file gives a null pointer and one log entry that names it, so callers have to check
  // the result.
  EXPECT_EQ(instantiatePrefab("prefabs/none.json", Vec3(), Quat()), nullptr);
  ASSERT_EQ(Log::entries().size(), 1u);
  EXPECT_NE(Log::entries()[0].text.find("none.json"), std::string::npos);
  // Runs a frame with the built objects in place, after the failed request.
  engine.runFrame(0.02);
}

}  // namespace
