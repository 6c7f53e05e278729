#pragma once
// A test engine with input and UI systems on a 1280x720 screen (the default canvas size, so canvas
// units are pixels), and helpers to click like the window layer does.
#include <memory>

#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"
#include "support/test_engine.h"

namespace test {

struct UiFixture {
  UiFixture() {
    input = &t.engine.addSystem(std::make_unique<platform::InputSystem>());
    ui = &t.engine.addSystem(std::make_unique<platform::UiSystem>(t.engine));
    ui->setScreenSize({1280, 720});
  }
  // Mouse press in one frame and release in the next, at a screen point.
  void click(platform::Vec2 at) {
    input->setMousePosition(at);
    input->setMouseButton(0, true);
    t.step();
    input->setMouseButton(0, false);
    t.step();
  }
  void tapKey(platform::KeyCode key) {
    input->setKey(key, true);
    t.step();
    input->setKey(key, false);
    t.step();
  }
  platform::Object& object(const char* name, platform::Object* parent = nullptr) {
    platform::Object& o = t.engine.createObject(name);
    if (parent) o.transform().setParent(&parent->transform(), false);
    return o;
  }

  TestEngine t;
  platform::InputSystem* input = nullptr;
  platform::UiSystem* ui = nullptr;
};

}  // namespace test
