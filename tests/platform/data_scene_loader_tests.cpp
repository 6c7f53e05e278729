// Scene files: every kind of field, hierarchy, prefabs with overrides, staged creation and
// background loads, and one clear error for each kind of bad file.
#include <gtest/gtest.h>

#include "data_probe_components.h"
#include "platform/app/field_dump.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/data/instantiate.h"
#include "platform/data/scene_file.h"
#include "support/temp_assets.h"

using namespace platform;
using probes::ProbeFamilyHigh;
using probes::ProbeFamilyLow;
using probes::ProbeMode;
using probes::TestOther;
using probes::TestProbe;

namespace {

// Gives each test its own assets folder and engine, with two scenes in the build list. The object
// "keeper" in "first" is the marker for the running scene: tests look for it to see whether that
// scene was replaced or survived a failed load.
struct LoaderTest : ::testing::Test {
  void SetUp() override {
    // The log is static and shared by the tests in this process, so it is emptied before and after
    // each one; several tests count its entries exactly.
    Log::setEcho(false);
    Log::clear();
    // The files are written before useAssetsFolder is called. A test that changes the build list
    // afterwards has to call it again, while a scene file can simply be overwritten before it is
    // loaded.
    assets.write("build.json", R"(["first", "second"])");
    assets.write("scenes/first.json", R"({"objects": [{"id": "keeper", "components": [{"type": "Tests.TestProbe"}]}]})");
    assets.write("scenes/second.json", R"({"objects": [{"id": "other"}]})");
    std::string error;
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs on an
    // engine without assets.
    ASSERT_TRUE(useAssetsFolder(engine, assets.dir(), error)) << error;
  }
  void TearDown() override { Log::clear(); }

  // Loads scene text as the scene "test" at once.
  bool load(const std::string& text, std::string& error) { return loadSceneText(engine, text, error); }
  // For text that should load. A failure is recorded here with the loader's message but does not
  // stop the test, so callers wrap the call in ASSERT_TRUE before they use the objects.
  bool load(const std::string& text) {
    std::string error;
    bool ok = load(text, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }
  // Null means either that no object has this path or that the object has no probe.
  TestProbe* probe(const std::string& path) {
    Object* o = engine.find(path);
    return o ? o->getComponent<TestProbe>() : nullptr;
  }

  // Declared before the engine and therefore destroyed after it, so the folder exists for as long
  // as the engine does.
  testsupport::TempAssets assets;
  Engine engine;
};

// Object "a" refers to "b", which stands later in the file, so references must be resolved after
// all the objects are known. Object "b" sets no fields and shows the defaults.
TEST_F(LoaderTest, ReadsEveryKindOfField) {
  ASSERT_TRUE(load(R"({"objects": [
    {"id": "a", "components": [{"type": "Tests.TestProbe", "flag": true, "count": -3, "speed": 2.25,
      "precise": 0.1, "small": 255, "label": "hi", "mode": "Fast", "size": [3, 4], "offset": [1, 2, 3],
      "weights": [1, 2, 3, 4], "tint": [0.5, 0.25, 0], "area": [10, 20, 30, 40], "turn": [0, 90, 0],
      "target": {"ref": "b"}, "anchor": {"ref": "b"}, "peer": {"ref": "b"},
      "list": [{"ref": "b"}, {"ref": "a"}], "peers": [{"ref": "b", "component": "Tests.TestProbe"}],
      "numbers": [1, 2.5], "words": ["x", "y"], "switches": [true, false, true],
      "curve": {"slip": 0.9, "marker": {"ref": "b"}}, "nested": {"curve": {"value": 3}, "steps": [4, 5]},
      "curves": [{"slip": 1}, {"value": 2}], "enabled": false}]},
    {"id": "b", "components": [{"type": "Tests.TestProbe"}]}
  ]})"));
  TestProbe* a = engine.find("a")->getComponent<TestProbe>();
  Object* b = engine.find("b");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->flag);
  EXPECT_EQ(a->count, -3);
  EXPECT_FLOAT_EQ(a->speed, 2.25f);
  EXPECT_DOUBLE_EQ(a->precise, 0.1);
  EXPECT_EQ(a->small, 255);
  EXPECT_EQ(a->label, "hi");
  EXPECT_EQ(a->mode, ProbeMode::Fast);
  EXPECT_EQ(a->size, Vec2(3, 4));
  EXPECT_EQ(a->offset, Vec3(1, 2, 3));
  EXPECT_EQ(a->weights, Vec4(1, 2, 3, 4));
  // Three numbers are enough for a colour; the missing alpha becomes 1.
  EXPECT_EQ(a->tint, Color(0.5f, 0.25f, 0, 1));
  EXPECT_EQ(a->area, Rect(10, 20, 30, 40));
  // The file gives Euler angles in degrees and the field holds a quaternion, so the angle comes
  // back with rounding and is compared with a tolerance.
  EXPECT_NEAR(a->turn.eulerAngles().y, 90, 1e-3);
  EXPECT_EQ(a->target.get(), b);
  // The three references to "b" have the same text, and the field's type decides what they yield:
  // the object itself, its transform or its probe.
  EXPECT_EQ(a->anchor.get(), &b->transform());
  EXPECT_EQ(a->peer.get(), b->getComponent<TestProbe>());
  ASSERT_EQ(a->list.size(), 2u);
  // An object may refer to itself.
  EXPECT_EQ(a->list[1].get(), &a->gameObject());
  ASSERT_EQ(a->peers.size(), 1u);
  EXPECT_EQ(a->peers[0].get(), b->getComponent<TestProbe>());
  EXPECT_EQ(a->numbers, (std::vector<float>{1, 2.5f}));
  EXPECT_EQ(a->words, (std::vector<std::string>{"x", "y"}));
  // std::vector<bool> packs its elements and hands out proxies instead of bool references, so
  // reading into it is a case of its own.
  EXPECT_EQ(a->switches, (std::vector<bool>{true, false, true}));
  EXPECT_FLOAT_EQ(a->curve.slip, 0.9f);
  EXPECT_FLOAT_EQ(a->curve.value, 1);  // unlisted fields keep their defaults
  EXPECT_EQ(a->curve.marker.get(), b);
  EXPECT_FLOAT_EQ(a->nested.curve.value, 3);
  EXPECT_EQ(a->nested.steps, (std::vector<int>{4, 5}));
  ASSERT_EQ(a->curves.size(), 2u);
  // The second element lists "value" alone; the first lists "slip" alone. Elements are filled
  // independently.
  EXPECT_FLOAT_EQ(a->curves[1].value, 2);
  EXPECT_FALSE(a->enabled());
  EXPECT_EQ(engine.find("b")->getComponent<TestProbe>()->label, "default");
}

// Members of a family share the family's registered fields: each reads, copies and dumps them as
// its own, and keeps its own default.
TEST_F(LoaderTest, FamilyMembersReadCopyAndDumpTheFamilysFields) {
  // "level" is given for the low member, replacing its 1 with 5, and left out for the high one,
  // which must stay at 2.
  ASSERT_TRUE(load(R"({"objects": [{"id": "pair", "components": [
    {"type": "ProbeFamilyLow", "level": 5}, {"type": "ProbeFamilyHigh"}]}]})"));
  Object* pair = engine.find("pair");
  ASSERT_TRUE(pair);
  ASSERT_TRUE(pair->getComponent<ProbeFamilyLow>() && pair->getComponent<ProbeFamilyHigh>());
  EXPECT_EQ(pair->getComponent<ProbeFamilyLow>()->level, 5);
  EXPECT_EQ(pair->getComponent<ProbeFamilyHigh>()->level, 2);
  // Changed after loading, so a 7 in the copy can come neither from the file nor from the
  // constructor, which gives 2. The copy must read the live component.
  pair->getComponent<ProbeFamilyHigh>()->level = 7;
  Object& copy = instantiate(*pair);
  ASSERT_TRUE(copy.getComponent<ProbeFamilyLow>() && copy.getComponent<ProbeFamilyHigh>());
  EXPECT_EQ(copy.getComponent<ProbeFamilyLow>()->level, 5);
  EXPECT_EQ(copy.getComponent<ProbeFamilyHigh>()->level, 7);
  // The dump is keyed by the registered type name, then by field, so two members of the family on
  // one object do not overwrite each other.
  nlohmann::json fields = objectFields(copy);
  EXPECT_EQ(fields["ProbeFamilyLow"]["level"], 5);
  EXPECT_EQ(fields["ProbeFamilyHigh"]["level"], 7);
}

// "wheel" names a parent that is listed after it, so the order in the file must not matter for
// parenting.
TEST_F(LoaderTest, BuildsTheHierarchyWithLocalPoses) {
  ASSERT_TRUE(load(R"({"objects": [
    {"id": "wheel", "parent": "car", "position": [1, 0, 0]},
    {"id": "car", "name": "Car", "tag": "Player", "layer": 8, "position": [0, 1, 0], "rotation": [0, 90, 0],
     "scale": [2, 2, 2]},
    {"id": "off", "active": false, "parent": "car"}
  ]})"));
  Object* car = engine.find("Car");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->tag(), "Player");
  EXPECT_EQ(car->layer(), 8);
  // Children keep the order of the file: "wheel" is child 0 and "off" is child 1, which the lines
  // below rely on.
  ASSERT_EQ(car->transform().childCount(), 2u);
  Object& wheel = car->transform().child(0).gameObject();
  EXPECT_EQ(wheel.name(), "wheel");  // named by id
  // The local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and then moved by the car's
  // (0, 1, 0), which gives (0, 1, -2).
  Vec3 p = wheel.transform().position();
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, 1, 1e-4);
  EXPECT_NEAR(p.z, -2, 1e-4);  // 90 degrees about y turns +x into -z, scaled by 2
  EXPECT_FALSE(car->transform().child(1).gameObject().activeSelf());
}

// Holds a background load just before activation, checks that the game cannot see its objects,
// then releases it. "a" refers to the later "b", so a peer seen in onCreate proves that references
// were resolved for the whole scene before the first hook ran.
TEST_F(LoaderTest, ComponentsAreCreatedOnlyWhenTheSceneActivates) {
  assets.write("scenes/second.json", R"({"objects": [
    {"id": "a", "components": [{"type": "Tests.TestProbe", "count": 42, "peer": {"ref": "b"}}]},
    {"id": "b", "components": [{"type": "Tests.TestProbe"}]},
    {"id": "c"}, {"id": "d"}, {"id": "e"}]})");
  ASSERT_TRUE(engine.scenes().loadNow("first"));
  auto load = engine.scenes().loadSceneAsync("second");
  ASSERT_TRUE(load);
  // Set before any frame runs; otherwise the scene could activate during the loop below.
  load->setAllowSceneActivation(false);
  for (int i = 0; i < 20; ++i) engine.runFrame(0.02);
  // A held load stops at 0.9 however many frames pass; the rest belongs to activation.
  EXPECT_FLOAT_EQ(load->progress(), 0.9f);
  EXPECT_EQ(engine.find("a"), nullptr);  // staged objects are not in the game yet
  EXPECT_NE(engine.find("keeper"), nullptr);
  load->setAllowSceneActivation(true);
  // One frame is enough once activation is allowed, since the staging is already finished.
  engine.runFrame(0.02);
  ASSERT_TRUE(load->isDone());
  TestProbe* a = probe("a");
  ASSERT_TRUE(a);
  // Exactly one call: the hook must not run once for staging and again for activation.
  EXPECT_EQ(a->creations, 1);
  EXPECT_EQ(a->createdCount, 42);  // fields and references are set before onCreate
  EXPECT_TRUE(a->createdWithPeer);
  // Activation replaces the scene that was running, so its object is gone.
  EXPECT_EQ(engine.find("keeper"), nullptr);
}

// Ids inside a prefab are local to the instance. From outside they are reached through the
// instance's id, as in "p1/glow", while the instance's id alone means the prefab's root. This lets
// several instances of one file live in the same scene.
TEST_F(LoaderTest, PrefabInstancesTakeIdPoseAndOverrides) {
  assets.write("prefabs/pickup.json", R"({"objects": [
    {"id": "root", "name": "Pickup", "tag": "Pick Up", "position": [9, 9, 9],
     "components": [{"type": "Tests.TestProbe", "count": 1, "target": {"ref": "glow"}}]},
    {"id": "glow", "position": [0, 1, 0], "components": [{"type": "Tests.TestProbe", "peer": {"ref": "root"}}]}
  ]})");
  // A prefab that contains another one, for an override that has to pass through two levels.
  assets.write("prefabs/pair.json", R"({"objects": [
    {"id": "holder"}, {"prefab": "prefabs/pickup.json", "id": "inner", "parent": "holder"}]})");
  ASSERT_TRUE(load(R"({"objects": [
    {"prefab": "prefabs/pickup.json", "id": "p1", "position": [0, 0.5, 20]},
    {"prefab": "prefabs/pickup.json", "id": "p2", "name": "Second",
     "overrides": {"root": {"Tests.TestProbe": {"count": 5}}, "glow": {"active": false, "Tests.TestProbe": {"label": "x"}}}},
    {"prefab": "prefabs/pair.json", "id": "pair", "overrides": {"inner/glow": {"Tests.TestProbe": {"label": "deep"}}}},
    {"id": "user", "components": [{"type": "Tests.TestProbe", "target": {"ref": "p1/glow"}, "peer": {"ref": "p2"}}]}
  ]})"));
  // Objects are found by name, not by id: "p1" gives no name and keeps the template's "Pickup",
  // while "p2" is renamed.
  Object* p1 = engine.find("Pickup");
  Object* p2 = engine.find("Second");
  ASSERT_TRUE(p1 && p2);
  EXPECT_EQ(p1->tag(), "Pick Up");
  EXPECT_EQ(p1->transform().position(), Vec3(0, 0.5f, 20));
  EXPECT_EQ(p2->transform().position(), Vec3(9, 9, 9));  // the template's pose when the instance gives none
  Object& glow1 = p1->transform().child(0).gameObject();
  Object& glow2 = p2->transform().child(0).gameObject();
  // References inside the template point into their own instance.
  EXPECT_EQ(p1->getComponent<TestProbe>()->target.get(), &glow1);
  // With two instances of the same template, a reference resolved by bare id across the scene
  // could land in the wrong one.
  EXPECT_EQ(glow2.getComponent<TestProbe>()->peer.get(), p2->getComponent<TestProbe>());
  // The override on "p2" must not leak into the template or into another instance: "p1" still has
  // 1 while "p2" has 5.
  EXPECT_EQ(p1->getComponent<TestProbe>()->count, 1);
  EXPECT_EQ(p2->getComponent<TestProbe>()->count, 5);
  EXPECT_FALSE(glow2.activeSelf());
  EXPECT_EQ(glow2.getComponent<TestProbe>()->label, "x");
  EXPECT_EQ(glow1.getComponent<TestProbe>()->label, "default");
  // This path is made of names, but the override that set the label used the ids "inner/glow" for
  // the same object.
  Object* deep = engine.find("holder/Pickup/glow");
  ASSERT_TRUE(deep);
  EXPECT_EQ(deep->getComponent<TestProbe>()->label, "deep");
  TestProbe* user = probe("user");
  // "p1/glow" reaches an inner object of an instance, and "p2" reaches the probe on the root of
  // one.
  EXPECT_EQ(user->target.get(), &glow1);
  EXPECT_EQ(user->peer.get(), p2->getComponent<TestProbe>());
}

// The target may be a bare id or a {"ref": ...} object; the first two bindings use one form each.
// The argument is converted to what the bound method takes, so "1" reaches Say as text and 3
// reaches Count as an int.
TEST_F(LoaderTest, BindingsCallOperationsWithTheirArguments) {
  ASSERT_TRUE(load(R"({"objects": [
    {"id": "menu", "components": [{"type": "Tests.TestProbe"}]},
    {"id": "button", "components": [{"type": "Tests.TestProbe", "onFire": [
      {"target": "menu", "component": "Tests.TestProbe", "method": "Ping"},
      {"target": {"ref": "menu"}, "component": "Tests.TestProbe", "method": "Say", "arg": "1"},
      {"target": "menu", "component": "Tests.TestProbe", "method": "Count", "arg": 3},
      {"target": "menu", "component": "Tests.TestProbe", "method": "Scale", "arg": 0.5},
      {"target": "menu", "component": "Tests.TestProbe", "method": "Toggle", "arg": true},
      {"target": "menu", "component": "Tests.TestProbe", "method": "Aim", "arg": {"ref": "button"}},
      {"target": "menu", "component": "Tests.TestProbe", "method": "Place", "arg": {"ref": "menu"}}]}]}
  ]})"));
  // Fire runs on the button but the calls arrive at the menu, in the order in which the bindings
  // are listed.
  probe("button")->Fire();
  // The exact text depends on std::to_string, which prints six decimals, so 0.5 is recorded as
  // 0.500000.
  EXPECT_EQ(probe("menu")->calls,
            (std::vector<std::string>{"Ping", "Say:1", "Count:3", "Scale:0.500000", "Toggle:true", "Aim:button", "Place:menu"}));
}

// Each bad file fails with one error naming the file, the object and the field, and the scene
// that was running keeps running.
struct BadCase {
  // The label shown when the case fails.
  const char* what;
  // The whole scene text, which should be wrong in one way only, so that the single expected error
  // is about that fault.
  const char* scene;
  // Pieces that must all occur in the message, in any order; the rest of the wording is free to
  // change.
  std::vector<const char*> mentions;
};

TEST_F(LoaderTest, EveryFaultGivesOneErrorAndKeepsTheCurrentScene) {
  // These two files include each other, so following "x" goes loop_a, loop_b, loop_a. The error
  // has to name both files for a reader to find the loop.
  assets.write("prefabs/loop_a.json", R"({"objects": [{"id": "a"}, {"prefab": "prefabs/loop_b.json", "id": "b"}]})");
  assets.write("prefabs/loop_b.json", R"({"objects": [{"id": "b"}, {"prefab": "prefabs/loop_a.json", "id": "a"}]})");
  // Holds one object, "r", with one probe, so an override of "q" or of a TestOther on "r" has
  // nothing to apply to.
  assets.write("prefabs/plain.json", R"({"objects": [{"id": "r", "components": [{"type": "Tests.TestProbe"}]}]})");
  // Numbers are checked against the field that takes them: 256 is one more than an unsigned char
  // holds, 1.5 is no int, and 1e300 fits a double but not a float. An object that has no readable
  // id is named by its index, as '#0'. A fault inside a prefab override is reported against the
  // instance in the scene.
  const std::vector<BadCase> cases = {
      {"unknown type",
       R"({"objects": [{"id": "car", "components": [{"type": "RigidBdy"}]}]})",
       {"test.json", "'car'", "type", "RigidBdy"}},
      {"unknown field",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "spede": 1}]}]})",
       {"test.json", "'car'", "Tests.TestProbe.spede", "unknown field"}},
      {"unknown object field", R"({"objects": [{"id": "car", "positon": [0, 0, 0]}]})", {"'car'", "positon"}},
      {"unknown reference",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "target": {"ref": "nope"}}]}]})",
       {"'car'", "Tests.TestProbe.target", "nope"}},
      {"reference lacking the component",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "peer": {"ref": "bare"}}]}, {"id": "bare"}]})",
       {"'car'", "Tests.TestProbe.peer", "bare"}},
      {"picked component of another type",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "peer": {"ref": "o", "component": "TestOther"}}]}, {"id": "o", "components": [{"type": "TestOther"}]}]})",
       {"'car'", "Tests.TestProbe.peer"}},
      {"wrong kind of value",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "speed": "fast"}]}]})",
       {"'car'", "Tests.TestProbe.speed", "number"}},
      {"fraction for a whole number",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "count": 1.5}]}]})",
       {"Tests.TestProbe.count"}},
      {"out of range",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "small": 256}]}]})",
       {"Tests.TestProbe.small"}},
      {"float overflow",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "speed": 1e300}]}]})",
       {"Tests.TestProbe.speed", "range"}},
      {"short vector", R"({"objects": [{"id": "car", "position": [1, 2]}]})", {"'car'", "position"}},
      {"unknown enum name",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "mode": "Sideways"}]}]})",
       {"Tests.TestProbe.mode", "Sideways"}},
      {"bad nested record field",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "nested": {"curve": {"slop": 1}}}]}]})",
       {"Tests.TestProbe.nested", "slop"}},
      {"binding to a missing operation",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "onFire": [{"target": "car", "component": "Tests.TestProbe", "method": "Nope"}]}]}]})",
       {"Tests.TestProbe.onFire", "Nope"}},
      {"binding argument of the wrong kind",
       R"({"objects": [{"id": "car", "components": [{"type": "Tests.TestProbe", "onFire": [{"target": "car", "component": "Tests.TestProbe", "method": "Count", "arg": "three"}]}]}]})",
       {"Tests.TestProbe.onFire", "Count"}},
      {"duplicate id", R"({"objects": [{"id": "car"}, {"id": "car"}]})", {"'car'", "id", "duplicate"}},
      {"unknown parent", R"({"objects": [{"id": "car", "parent": "ghost"}]})", {"'car'", "parent", "ghost"}},
      {"parent cycle", R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "a"}]})", {"parent", "ancestor"}},
      {"layer out of range", R"({"objects": [{"id": "car", "layer": 32}]})", {"'car'", "layer"}},
      {"prefab cycle",
       R"({"objects": [{"prefab": "prefabs/loop_a.json", "id": "x"}]})",
       {"prefab", "cycle", "loop_a.json", "loop_b.json"}},
      {"missing prefab file", R"({"objects": [{"prefab": "prefabs/none.json", "id": "x"}]})", {"'x'", "prefab", "none.json"}},
      {"override of a missing inner object",
       R"({"objects": [{"prefab": "prefabs/plain.json", "id": "x", "overrides": {"q": {"tag": "t"}}}]})",
       {"'x'", "overrides.q"}},
      {"override of a missing component",
       R"({"objects": [{"prefab": "prefabs/plain.json", "id": "x", "overrides": {"r": {"TestOther": {"value": 1}}}}]})",
       {"'x'", "overrides.r.TestOther"}},
      {"override with a bad value",
       R"({"objects": [{"prefab": "prefabs/plain.json", "id": "x", "overrides": {"r": {"Tests.TestProbe": {"count": "many"}}}}]})",
       {"'x'", "Tests.TestProbe.count"}},
      {"not JSON", R"({"objects": [)", {"test.json", "JSON"}},
      {"no object list", R"({"things": []})", {"test.json", "things"}},
      {"object that is not an object", R"({"objects": [3]})", {"test.json", "'#0'"}},
  };
  // A scene has to be running first, or there would be nothing to show that a failed load leaves
  // it alone.
  ASSERT_TRUE(engine.scenes().loadNow("first"));
  engine.runFrame(0.02);
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so the count below belongs to this load alone.
    Log::clear();
    std::string error;
    EXPECT_FALSE(load(c.scene, error));
    // Fatal, because the next lines read entry 0. It ends the whole test, so the cases after a
    // failing one are not tried.
    ASSERT_EQ(Log::entries().size(), 1u);
    EXPECT_EQ(Log::entries()[0].channel, LogChannel::Error);
    // The caller and the log must get the same text.
    EXPECT_EQ(Log::entries()[0].text, error);
    EXPECT_NE(error.find("Cannot load scene 'test'"), std::string::npos) << error;
    for (const char* m : c.mentions) EXPECT_NE(error.find(m), std::string::npos) << error << " lacks " << m;
    // Nothing of the failed scene is left, and the running one goes on.
    EXPECT_EQ(engine.scenes().activeScene().name, "first");
    // The one object is "keeper"; anything left from a partly built scene would raise the count.
    EXPECT_EQ(engine.liveObjects().size(), 1u);
    // A further frame shows that the failed load left no pending work that would disturb the
    // running scene later.
    engine.runFrame(0.02);
    ASSERT_NE(engine.find("keeper"), nullptr);
  }
}

TEST_F(LoaderTest, AMissingSceneFileIsOneError) {
  // The build list may name a scene that has no file: useAssetsFolder still succeeds, and the
  // error comes when the scene is loaded.
  assets.write("build.json", R"(["first", "absent"])");
  std::string error;
  ASSERT_TRUE(useAssetsFolder(engine, assets.dir(), error));
  ASSERT_TRUE(engine.scenes().loadNow("first"));
  Log::clear();
  engine.scenes().loadScene("absent");
  // The result is examined after a frame, which gives the requested load its chance to run.
  engine.runFrame(0.02);
  ASSERT_EQ(Log::entries().size(), 1u);
  EXPECT_NE(Log::entries()[0].text.find("scenes/absent.json"), std::string::npos);
  EXPECT_EQ(engine.scenes().activeScene().name, "first");
}

TEST_F(LoaderTest, ABadValueFoundWhileBuildingInTheBackgroundLeavesNothing) {
  // Thirty good objects come before the bad one, so the fault is met when there is already staged
  // work to throw away.
  std::string objects;
  for (int i = 0; i < 30; ++i)
    objects += R"({"id": "o)" + std::to_string(i) + R"(", "components": [{"type": "Tests.TestProbe"}]},)";
  // Each good object ends with a comma, so the bad one can follow directly and close the list.
  assets.write("scenes/second.json",
               "{\"objects\": [" + objects + R"({"id": "bad", "components": [{"type": "Tests.TestProbe", "count": "x"}]}]})");
  ASSERT_TRUE(engine.scenes().loadNow("first"));
  Log::clear();
  auto load = engine.scenes().loadSceneAsync("second");
  // Unlike the held load above, this one may activate as soon as it is ready, so only the failure
  // keeps "first" running.
  for (int i = 0; i < 20; ++i) engine.runFrame(0.02);
  EXPECT_TRUE(load->failed());
  ASSERT_EQ(Log::entries().size(), 1u);
  EXPECT_NE(Log::entries()[0].text.find("'bad'"), std::string::npos);
  EXPECT_EQ(engine.liveObjects().size(), 1u);
  EXPECT_EQ(engine.rootObjects(2).size() + engine.rootObjects(3).size(), 0u);
}

// Calls the reader directly, without an engine. The fixture's build list is a plain array; the
// accepted text here is the object form, with the names under "scenes" in their given order.
TEST(BuildList, AcceptsAListOrAnObjectAndRefusesOthers) {
  testsupport::TempAssets assets;
  std::vector<std::string> names;
  std::string error;
  assets.write("build.json", R"({"scenes": ["menu", "level1"]})");
  ASSERT_TRUE(readBuildList(assets.dir(), names, error));
  EXPECT_EQ(names, (std::vector<std::string>{"menu", "level1"}));
  // The refused texts include a number in place of a name, an object without "scenes" and text
  // that is not JSON.
  for (const char* bad : {"[1]", "{}", "not json", "[\"\"]"}) {
    // The same file is overwritten on each pass, so a pass reads nothing but its own text.
    assets.write("build.json", bad);
    EXPECT_FALSE(readBuildList(assets.dir(), names, error)) << bad;
    EXPECT_NE(error.find("build.json"), std::string::npos);
  }
}

}  // namespace
