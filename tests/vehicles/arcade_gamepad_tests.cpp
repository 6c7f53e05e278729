// Driving the arcade car with a gamepad, through SDL's virtual joysticks so no device is needed:
// the racing defaults, a rebound button, a pad plugged in mid-run, the first of two pads driving,
// mappings from a gamecontrollerdb.txt, and the rumble of a hard knock.
#include <SDL2/SDL.h>

#include <memory>

#include "arcade_car_fixture.h"
#include "platform/data/player_settings.h"
#include "platform/data/registry.h"
#include "platform/input/gamepad_system.h"
#include "platform/input/input_system.h"
#include "support/temp_assets.h"
#include "vehicles/arcade/driver_input.h"

using namespace platform;
using namespace arcade_test;

namespace {

// A pad as the test holds it: SDL's virtual joystick with the usual six axes and fifteen buttons.
class VirtualPad {
 public:
  // Attaches the pad to SDL and opens it. If either fails, ok() is false and the test must stop
  // there. The counter, when given, has to outlive the pad, because SDL keeps the pointer for the
  // rumble callback.
  explicit VirtualPad(Uint16 product = 0, int* rumbles = nullptr) {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = 6;
    d.nbuttons = 15;
    d.vendor_id = 0x1209;
    d.product_id = product;
    d.name = "Test pad";
    d.userdata = rumbles;
    // SDL takes a plain function pointer here, so the lambda captures nothing and gets its counter
    // through userdata. Calls with zero strength, which stop a rumble, are not counted.
    d.Rumble = [](void* counter, Uint16 low, Uint16) {
      if (counter && low > 0) ++*static_cast<int*>(counter);
      return 0;
    };
    index_ = SDL_JoystickAttachVirtualEx(&d);
    joystick_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    instance_ = joystick_ ? SDL_JoystickInstanceID(joystick_) : -1;
  }
  ~VirtualPad() { unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool ok() const { return joystick_ != nullptr; }
  int instance() const { return instance_; }
  // Takes -1 to 1, where 1 becomes 32767. The controller's axis number serves directly as the
  // joystick's axis number, and button() does the same for buttons.
  void axis(SDL_GameControllerAxis a, float v) { SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(v * 32767)); }
  void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down); }
  // Does nothing the second time, so a test can unplug the pad early and still leave the rest to
  // the destructor.
  void unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    // Device indices shift as pads come and go, while the instance id stays, so the index to
    // detach is looked up afresh.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance_) SDL_JoystickDetachVirtual(i);
    joystick_ = nullptr;
  }

 private:
  int index_ = -1, instance_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

class GamepadDriving : public ArcadeScene {
 public:
  void SetUp() override {
    ArcadeScene::SetUp();
    // The hint has to be set before the subsystem starts, as that is when SDL brings up its
    // joystick drivers.
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");  // only the test's own pads
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    PlayerSettings::setInstance(&settings);
    input = &scene.engine.addSystem(std::make_unique<InputSystem>());
    car = makeCar();
    auto* type = Registry::instance().find("Vehicles.Car.CarUserControl");
    car.parts.body->addComponent(type->factory());
  }
  void TearDown() override {
    pads.reset();
    // The settings belong to the fixture, so the global pointer must be cleared before the fixture
    // goes.
    PlayerSettings::setInstance(nullptr);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    ArcadeScene::TearDown();
  }
  // Left to each test instead of SetUp, because the mappings file, if one is used, has to be
  // written first.
  GamepadSystem& startPads(const std::string& mappings = {}) {
    return scene.engine.addSystem(std::make_unique<GamepadSystem>(mappings));
  }
  // Speed along the car's nose: negative in reverse, and unmoved by sliding sideways.
  float forwardSpeed() const { return dot(car.body().velocity(), car.transform().forward()); }

  PlayerSettings settings;
  InputSystem* input = nullptr;
  ArcadeCar car;
  std::unique_ptr<VirtualPad> pads;
};

TEST_F(GamepadDriving, RacingDefaultsDriveTheCar) {
  GamepadSystem& system = startPads();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  // The pad was attached after the system started, so it takes a step to be noticed.
  step();
  ASSERT_EQ(system.drivingPad(), pad.instance());

  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);  // throttle
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 1);         // steer right
  seconds(2);
  EXPECT_GT(forwardSpeed(), 4);
  EXPECT_GT(car.controller->CurrentSteerAngle(), 20);

  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);  // brake, then reverse
  seconds(4);
  EXPECT_LT(forwardSpeed(), -0.5f);
  EXPECT_FLOAT_EQ(car.controller->CurrentSteerAngle(), 0);
}

TEST_F(GamepadDriving, AReboundButtonThrottlesAndTheOldTriggerNoLonger) {
  startPads();
  VirtualPad pad;
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  // Changed while the system is already running, so the new binding has to take effect at once.
  // Button 0 is the A button pressed below.
  settings.setBinding("throttle", {"", "button 0"});
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
  seconds(1.5f);
  EXPECT_NEAR(forwardSpeed(), 0, 0.3f) << "the right trigger no longer throttles";
  // Let go before A is pressed, so that the speed gained afterwards can come only from the button.
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  seconds(2);
  EXPECT_GT(forwardSpeed(), 4);
}

TEST_F(GamepadDriving, APadPluggedInMidRunIsPickedUpAndTheFirstOneDrives) {
  GamepadSystem& system = startPads();
  step(10);
  EXPECT_EQ(system.connectedCount(), 0);
  auto first = std::make_unique<VirtualPad>(1);
  ASSERT_TRUE(first->ok()) << SDL_GetError();
  step();
  EXPECT_EQ(system.connectedCount(), 1);
  // The pads differ in product id, and the one plugged in first keeps the controls when the other
  // arrives.
  VirtualPad second(2);
  step();
  EXPECT_EQ(system.connectedCount(), 2);
  EXPECT_EQ(system.drivingPad(), first->instance());

  second.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);  // the second pad does not drive
  seconds(1);
  EXPECT_NEAR(forwardSpeed(), 0, 0.3f);

  first->unplug();  // the second takes over
  step();
  EXPECT_EQ(system.connectedCount(), 1);
  EXPECT_EQ(system.drivingPad(), second.instance());
  // The second pad's trigger has been held since before it took over, so the car pulls away with
  // no new input.
  seconds(2);
  EXPECT_GT(forwardSpeed(), 4);
}

TEST_F(GamepadDriving, MappingsFromTheConfigFolderMakeAPlainJoystickAPad) {
  // A joystick SDL knows no mapping for: its buttons and axes mean nothing until the file says.
  SDL_VirtualJoystickDesc d{};
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
  d.naxes = 2;
  d.nbuttons = 2;
  d.vendor_id = 0x1209;
  d.product_id = 0x7777;
  int index = SDL_JoystickAttachVirtualEx(&d);
  ASSERT_GE(index, 0) << SDL_GetError();
  // Asked before the gamepad system reads the file, since the mapping would change the answer.
  bool padBefore = SDL_IsGameController(index);
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  testsupport::TempAssets dir;
  // SDL matches a mapping to a device by its GUID, so the line is built from the one this joystick
  // was just given. It makes raw axis 1 the right trigger.
  dir.write("gamecontrollerdb.txt",
            "# extra pads\n" + std::string(guid) + ",Plain stick,a:b0,b:b1,leftx:a0,righttrigger:a1,platform:Linux,\n");
  GamepadSystem& system = startPads(dir.path("gamecontrollerdb.txt"));
  EXPECT_FALSE(padBefore);
  step();
  EXPECT_EQ(system.connectedCount(), 1);
  // The test needs a handle of its own to move the axis. SDL counts openings, so the close below
  // balances only this one.
  SDL_Joystick* j = SDL_JoystickOpen(index);
  SDL_JoystickSetVirtualAxis(j, 1, 32767);  // the file's right trigger
  seconds(2);
  EXPECT_GT(forwardSpeed(), 4);
  SDL_JoystickClose(j);
  SDL_JoystickDetachVirtual(index);
}

TEST_F(GamepadDriving, AHardKnockRumblesThePad) {
  startPads();
  int rumbles = 0;
  VirtualPad pad(3, &rumbles);
  ASSERT_TRUE(pad.ok()) << SDL_GetError();
  scene.staticBox("Wall", {0, 1, 12}, {20, 2, 1});  // ahead
  step();
  // The last rumble is shared by the whole program and may come from an earlier test, so only a
  // rise in its count tells.
  long before = Gamepad::lastRumble().count;
  // At 15 units a second the wall, whose near face is at about z 11.5, is less than 0.8 seconds
  // away, well within the 1.5 allowed.
  car.body().setVelocity(car.transform().forward() * 15);
  seconds(1.5f);
  EXPECT_GT(Gamepad::lastRumble().count, before);
  EXPECT_GT(Gamepad::lastRumble().strength, 0.3f);
  // Counted by the pad's own callback, which proves that the rumble reached the device and was not
  // merely recorded.
  EXPECT_GT(rumbles, 0);
}

}  // namespace
