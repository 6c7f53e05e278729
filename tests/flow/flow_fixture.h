#pragma once
// Game-flow tests: a scene test with input, components made by their registered names, and the
// class-wide values of the flow components back at their start-of-run values.
#include <memory>
#include <string>

#include "flow/level_progress.h"
#include "flow/pause.h"
#include "flow/respawn.h"
#include "platform/data/registry.h"
#include "platform/input/input_system.h"
#include "support/scene_fixture.h"

namespace flowtest {

class FlowTest : public test::SceneTest {
 public:
  void SetUp() override {
    SceneTest::SetUp();
    input = &engine->addSystem(std::make_unique<platform::InputSystem>());
    SumPause::Status(false);
    SumPause2::Status(false);
    respawn::levelMenuMo = 0;
    PlayerManager::health = PlayerManager_C3::health = PlayerManager666Mo::health = 100;
    ButtonSettings::releasedLevelStatic = 1;
  }

  // An object in the active scene.
  platform::Object& object(const std::string& name, platform::Object* parent = nullptr) {
    platform::Object& o = engine->createObject(name);
    if (parent) o.transform().setParent(&parent->transform(), false);
    return o;
  }
  // A component made the way scene files make it: by its registered name.
  platform::Component& addByName(platform::Object& o, const std::string& type) {
    const platform::TypeInfo* info = platform::Registry::instance().find(type);
    EXPECT_NE(info, nullptr) << type << " is not registered";
    if (!info) return o.addComponent<platform::Component>();
    return o.addComponent(info->factory());
  }
  bool call(platform::Object& o, const std::string& type, const std::string& method, const platform::BindingArg& arg = {}) {
    std::string error;
    bool ok = platform::callMethod(o, type, method, arg, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  // One frame with the key down, then the key up again for the next frame.
  void press(platform::KeyCode key) {
    input->setKey(key, true);
    frames(1);
    input->setKey(key, false);
  }
  void pressButton(const std::string& name) {
    input->setButtonOverride(name, true);
    frames(1);
    input->setButtonOverride(name, false);
  }
  void pressGamepad(int button) {
    input->setGamepadButton(button, true);
    frames(1);
    input->setGamepadButton(button, false);
  }

  platform::InputSystem* input = nullptr;
};

}  // namespace flowtest
