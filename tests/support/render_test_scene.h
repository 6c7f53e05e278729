#pragma once
// The renderer's test scene, built in code: a checker ground, boxes, a sun, a camera looking over
// the ground towards the horizon, optional point lights, and a canvas with a label and a button.
#include <cmath>
#include <string>
#include <vector>

#include "platform/app/engine_setup.h"
#include "platform/core/engine.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/ui/widgets.h"

namespace test {

struct RenderTestScene {
  platform::Camera* camera = nullptr;
  platform::Light* sun = nullptr;
  std::vector<platform::Object*> boxes;
  std::vector<platform::Light*> pointLights;
  platform::Text* label = nullptr;
  platform::Button* button = nullptr;
};

// Options for an engine that renders: offscreen when headless, else in a window. The assets folder
// does not exist, so the built-in quality levels apply.
inline platform::RunOptions renderRunOptions(bool headless, bool render, int width = 1280, int height = 720) {
  platform::RunOptions options;
  options.headless = headless;
  options.render = render;
  options.width = width;
  options.height = height;
  options.assetsDir = "/nonexistent";
  return options;
}

inline RenderTestScene buildRenderTestScene(platform::Engine& engine, int boxCount = 6, int pointLightCount = 0) {
  using namespace platform;
  RenderTestScene s;
  Object& cam = engine.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0, 4, -14});
  cam.transform().lookAt(Vec3{0, 1.5f, 0});
  s.camera = &cam.addComponent<Camera>();

  Object& sun = engine.createObject("Sun");
  sun.transform().setEulerAngles({50, 30, 0});
  s.sun = &sun.addComponent<Light>();
  s.sun->kind = LightKind::Directional;
  s.sun->intensity = 1.0f;

  Object& ground = engine.createObject("Ground");
  ground.transform().setLocalScale({20, 1, 20});
  ground.addComponent<MeshFilter>().mesh = Mesh::primitive("plane");
  auto& groundLook = ground.addComponent<MeshRenderer>();
  groundLook.texture = "checker";
  groundLook.material.setFloat("_TextureScale", 20);

  // Boxes in a grid in front of the camera.
  int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxCount)))));
  for (int i = 0; i < boxCount; ++i) {
    Object& box = engine.createObject("Box" + std::to_string(i));
    float x = (i % side - (side - 1) * 0.5f) * 2.5f, z = (i / side) * 2.5f;
    box.transform().setPosition({x, 0.5f, z});
    box.transform().setEulerAngles({0, i * 17.0f, 0});
    box.addComponent<MeshFilter>().mesh = Mesh::primitive("box");
    box.addComponent<MeshRenderer>().color = Color(0.8f, 0.35f + 0.05f * (i % 5), 0.2f, 1);
    s.boxes.push_back(&box);
  }
  for (int i = 0; i < pointLightCount; ++i) {
    Object& lamp = engine.createObject("Lamp" + std::to_string(i));
    float a = i * 6.2831853f / std::max(1, pointLightCount);
    lamp.transform().setPosition({std::cos(a) * 8, 2.5f, 8 + std::sin(a) * 8});
    auto& l = lamp.addComponent<Light>();
    l.kind = LightKind::Point;
    l.range = 8;
    l.intensity = 1.5f;
    l.color = Color(i % 2 ? 1.0f : 0.4f, 0.7f, i % 2 ? 0.4f : 1.0f, 1);
    s.pointLights.push_back(&l);
  }

  Object& canvas = engine.createObject("Canvas");
  canvas.addComponent<Canvas>();
  Object& label = engine.createObject("Title");
  label.transform().setParent(&canvas.transform());
  s.label = &label.addComponent<Text>();
  s.label->rect = {40, 30, 520, 70};
  s.label->text = "SKIDLINE 123";
  s.label->fontSize = 56;
  s.label->color = Color(1, 0.9f, 0, 1);
  Object& play = engine.createObject("Play");
  play.transform().setParent(&canvas.transform());
  s.button = &play.addComponent<Button>();
  s.button->rect = {540, 600, 200, 60};
  s.button->label = "Play";
  return s;
}

}  // namespace test
