// The player's driver components: the family table, driving from the virtual axes, the pickup
// counter and its goal, the autopilot, and the free mover.
#include <memory>

#include "arcade_car_fixture.h"
#include "platform/data/registry.h"
#include "platform/input/input_system.h"
#include "platform/ui/widgets.h"
#include "vehicles/arcade/driver_input.h"
#include "vehicles/arcade/free_mover.h"

using namespace platform;
using namespace arcade_test;
using Vehicles::Car::DriverInput;

namespace {

// The expected row for one driver component: the name it is registered under, the pickup count
// that wins, the text then shown and the scene then requested.
struct Member {
  const char* name;
  int goal;
  const char* message;
  const char* scene;
};
// Written out here independently of the game's own table.
const Member kMembers[] = {
    {"Vehicles.Car.CarUserControl", 127, "Congrats. You Win!", "Win"},
    {"Vehicles.Car.CarUserControl9", 28, "--You Win--", "levelMenuMo"},
    {"Vehicles.Car.CarUserControl11", 32, "--You Win--", "levelMenuMo"},
    {"Vehicles.Car.CarUserControl13", 2, "--You Win--", "levelMenuMo"},
    {"Vehicles.Car.CarUserControl14", 2, "--You Win--", "levelMenuMo"},
    {"Vehicles.Car.CarUserControlC2MOt", 4, "--You Win--", "levelMenuMo"},
    {"Vehicles.Car.CarUserControl666Mo", 20, "Loading... (Please Wait)", "C2MOt"},
    {"Vehicles.Car.CarUserControlC3", 35, "Loading... (Please Wait)", "C4MO"},
    {"Vehicles.Car.drive", 20, "Loading... (Please Wait)", "C2MOt"},
    {"Vehicles.Car.drive_2", 20, "Loading... (Please Wait)", "C2MOt"},
};

// Each test gets an input system, one arcade car and two text labels, but no driver: the test
// picks a member of the family and adds it with attach().
class DriverInputs : public ArcadeScene {
 public:
  void SetUp() override {
    ArcadeScene::SetUp();
    input = &scene.engine.addSystem(std::make_unique<InputSystem>());
    car = makeCar();
    countText = &scene.object("Count", {}).addComponent<Text>();
    winText = &scene.object("Win", {}).addComponent<Text>();
    // Starts with stale text, so that an empty message after the first step proves the component
    // cleared it.
    winText->text = "left over";
  }
  // Makes the component by its registered name and gives it to the car's body. The cast is
  // unchecked, so the name must belong to a type derived from DriverInput. The labels are wired
  // here, before the next step, because the component writes to both when it starts.
  DriverInput& attach(const char* member) {
    const TypeInfo* type = Registry::instance().find(member);
    EXPECT_NE(type, nullptr) << member;
    auto& d = static_cast<DriverInput&>(car.parts.body->addComponent(type->factory()));
    d.countText = countText;
    d.winText = winText;
    return d;
  }
  // The box is a trigger, so the car overlaps it instead of being stopped by it. The tag is a
  // parameter so that a test can build the same box as something other than a pickup.
  Object& pickup(Vec3 position, const std::string& tag = "Pick Up") {
    Object& p = scene.object("Pickup", position);
    p.setTag(tag);
    auto& box = p.addComponent<BoxCollider>();
    box.setSize({1, 1, 1});
    box.setIsTrigger(true);
    return p;
  }
  // Counts every request for the scene so far. The parameter hides the fixture's own scene, hence
  // this->scene.
  size_t loadsOf(const std::string& scene) const {
    size_t n = 0;
    for (const LoadRequest& r : this->scene.engine.scenes().requests()) n += r.scene == scene;
    return n;
  }

  InputSystem* input = nullptr;
  ArcadeCar car;
  Text* countText = nullptr;
  Text* winText = nullptr;
};

}  // namespace

TEST_F(DriverInputs, TenMembersShareOneTableOfGoalsMessagesAndScenes) {
  // The loop below walks only this file's rows, so an extra row in the game's table would be
  // noticed here alone.
  ASSERT_EQ(DriverInput::rows().size(), std::size(kMembers));
  for (const Member& m : kMembers) {
    const TypeInfo* type = Registry::instance().find(m.name);
    ASSERT_NE(type, nullptr) << m.name;
    // The component is never added to an object, so it does not start; only its table row is read.
    auto component = type->factory();
    auto* d = dynamic_cast<DriverInput*>(component.get());
    ASSERT_NE(d, nullptr) << m.name;
    EXPECT_STREQ(d->row().component, m.name);
    EXPECT_EQ(d->row().goal, m.goal) << m.name;
    EXPECT_STREQ(d->row().message, m.message) << m.name;
    EXPECT_STREQ(d->row().scene, m.scene) << m.name;
    for (const char* field : {"countText", "winText", "count"}) EXPECT_NE(type->field(field), nullptr) << m.name << " " << field;
  }
}

TEST_F(DriverInputs, EachMemberShowsItsMessageAndLoadsItsSceneAtItsGoal) {
  for (const Member& m : kMembers) {
    DriverInput& d = attach(m.name);
    // The step lets the component start, which zeroes the count and clears the message. Setting
    // the count any earlier would be undone.
    step();
    d.count = m.goal - 1;
    d.SetCountText();
    EXPECT_EQ(winText->text, "") << m.name << ": below the goal";
    // Five rows name levelMenuMo and three name C2MOt, so earlier rounds have already requested
    // them. Only a rise of one is tested. For the first row the count goes from 126, with no
    // message, to 127, with the message and one more request.
    size_t before = loadsOf(m.scene);
    ++d.count;
    d.SetCountText();
    EXPECT_EQ(countText->text, "Count; " + std::to_string(m.goal));
    EXPECT_EQ(winText->text, m.message) << m.name;
    EXPECT_EQ(loadsOf(m.scene), before + 1) << m.name;
    // Each member must leave the car before the next is attached, or two would share the same
    // labels and pickups.
    scene.engine.destroy(d);
    step();
  }
}

TEST_F(DriverInputs, StartShowsCountZeroAndAnEmptyMessage) {
  DriverInput& d = attach("Vehicles.Car.CarUserControl");
  // A count set before the first step must be thrown away, which tells a real reset at start from
  // a field that merely defaults to 0.
  d.count = 5;
  step();
  EXPECT_EQ(d.count, 0);
  EXPECT_EQ(countText->text, "Count; 0");
  EXPECT_EQ(winText->text, "");
}

TEST_F(DriverInputs, TwoPickupsInOneStepCountOneAfterTheOther) {
  DriverInput& d = attach("Vehicles.Car.CarUserControl13");  // goal 2
  // Start resets the count, so it has to run before the pickups exist.
  step();
  Object& a = pickup({0, 0.8f, 1});
  Object& b = pickup({0, 0.8f, -1});
  Object& c = pickup({0.5f, 0.8f, 0});
  step();
  // With a goal of 2 the counts run 1, 2, 3. The message and the load come at 2 and again at 3, so
  // the goal is tested as reached or passed, not as an exact match.
  EXPECT_EQ(d.count, 3);
  EXPECT_FALSE(a.activeSelf());
  EXPECT_FALSE(b.activeSelf());
  EXPECT_FALSE(c.activeSelf());
  EXPECT_EQ(countText->text, "Count; 3");
  EXPECT_EQ(winText->text, "--You Win--");
  EXPECT_EQ(loadsOf("levelMenuMo"), 2u) << "the goal is tested after each pickup: at 2 and again at 3";
}

TEST_F(DriverInputs, ADeactivatedPickupNeverCountsTwice) {
  DriverInput& d = attach("Vehicles.Car.CarUserControl");
  // A second collider on the car touching the same pickup in the same step.
  Object& roof = child(*car.parts.body, "Roof");
  roof.transform().setLocalPosition({0, 0.9f, 0});
  roof.addComponent<BoxCollider>().setSize({1.6f, 0.4f, 2});
  step();
  Object& p = pickup({0, 0.9f, 0}, "Pick Up");
  // Two units a side, the pickup reaches from y -0.1 to 1.9, tall enough for both colliders to
  // meet it at once. Ten steps then give a repeated contact time to show.
  p.getComponent<BoxCollider>()->setSize({2, 2, 2});
  step(10);
  EXPECT_EQ(d.count, 1);
  EXPECT_FALSE(p.activeSelf());
  EXPECT_EQ(countText->text, "Count; 1");
}

TEST_F(DriverInputs, OtherTagsAreNotPickups) {
  DriverInput& d = attach("Vehicles.Car.CarUserControl");
  step();
  // Both boxes lie within the car's reach just as the real pickups do, so the tag alone decides.
  // They must also stay active, since a counted pickup is switched off.
  Object& hit = pickup({0, 0.8f, 0}, "Hit");
  Object& plain = pickup({0, 0.8f, 1}, "Untagged");
  step(5);
  EXPECT_EQ(d.count, 0);
  EXPECT_TRUE(hit.activeSelf());
  EXPECT_TRUE(plain.activeSelf());
}

TEST_F(DriverInputs, SticksDriveTheCarThroughMove) {
  attach("Vehicles.Car.CarUserControl");
  step();
  CarController& c = *car.controller;

  input->setAxisOverride("Horizontal", 1);
  input->setAxisOverride("Vertical", 1);
  step();
  EXPECT_FLOAT_EQ(c.CurrentSteerAngle(), 25);
  EXPECT_FLOAT_EQ(c.AccelInput(), 1);
  EXPECT_FLOAT_EQ(c.BrakeInput(), 0);

  // The throttle step has set the car moving. It is brought to rest because the lines below test
  // what a pulled-back stick does at standstill, where it gives reverse torque as well as brake
  // input.
  car.body().setVelocity({});
  input->setAxisOverride("Horizontal", 0);
  input->setAxisOverride("Vertical", -1);
  step();
  EXPECT_FLOAT_EQ(c.AccelInput(), 0);
  EXPECT_FLOAT_EQ(c.BrakeInput(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(car.wheel(i).motorTorque(), -c.m_ReverseTorque) << "reverses from rest";

  input->setAxisOverride("Vertical", 0);
  step();
  EXPECT_FLOAT_EQ(c.AccelInput(), 0);
  EXPECT_FLOAT_EQ(c.BrakeInput(), 0);
  EXPECT_FLOAT_EQ(c.CurrentSteerAngle(), 0);
}

TEST_F(DriverInputs, AutopilotCollectsThePickups) {
  RunOptions options;
  options.autopilot = true;
  setCurrentRunOptions(options);
  DriverInput& d = attach("Vehicles.Car.CarUserControl");
  pickup({8, 0.8f, 30});
  pickup({-20, 0.8f, 45});
  // The pickups lie about 31 units from the start and about 32 from each other, so 63 units in 25
  // seconds asks for an average of only 2.5 units a second.
  seconds(25);
  EXPECT_EQ(d.count, 2);
}

TEST_F(DriverInputs, AutopilotReachesAPickupInsideItsTurningCircle) {
  RunOptions options;
  options.autopilot = true;
  setCurrentRunOptions(options);
  DriverInput& d = attach("Vehicles.Car.CarUserControl");
  pickup({4, 0.8f, 1});  // beside the car: full lock alone would circle round it for ever
  seconds(20);
  EXPECT_EQ(d.count, 1);
}

TEST_F(DriverInputs, FreeMoverPlacesItsObjectFromTheAxes) {
  Object& o = scene.object("Mover", {0, 0, 0});
  // The leading colons choose the global drive class, not the family member registered as
  // Vehicles.Car.drive.
  o.addComponent<::drive>();
  input->setAxisOverride("Vertical", 1);
  seconds(1);
  EXPECT_NEAR(o.transform().position().z, 10, 0.01f);
  EXPECT_NEAR(o.transform().position().x, 0, 0.01f);

  input->setAxisOverride("Vertical", 0);
  input->setAxisOverride("Horizontal", -1);
  seconds(1);
  Vec3 f = o.transform().forward();
  // atan2 of x over z gives the heading from +z towards +x, and 57.29578 turns radians into
  // degrees. Facing -x would read -90, so a left turn of 100 degrees in one second reads -100.
  EXPECT_NEAR(std::atan2(f.x, f.z) * 57.29578f, -100, 0.1f) << "100 degrees to the left";
  EXPECT_NEAR(o.transform().position().z, 10, 0.01f) << "turning alone does not move it";
}
