// How the window and the renderer join an engine, and the renderer's dump sections.
#include "platform/app/engine_setup.h"
#include "platform/app/services.h"
#include "platform/core/log.h"
#include "platform/core/object_path.h"
#include "platform/render/camera.h"
#include "platform/render/gl_context.h"
#include "platform/render/light.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_system.h"
#include "platform/render/texture_names.h"
#include "platform/render/window_system.h"

namespace platform {

namespace {

using Json = nlohmann::json;

// A failed window only logs an error and adds no system; addRenderer then finds no windowed
// context and picks another renderer.
void addWindow(Engine& engine, const RunOptions& options) {
  if (options.headless) return;
  prepareProceduralTextures(kProceduralTextureSize);
  std::string error;
  auto context = GlContext::createWindow("Skidline", options.width, options.height, engine.timeSettings().vSyncCount > 0, error);
  if (!context) {
    Log::error(error);
    return;
  }
  engine.addSystem(std::make_unique<WindowSystem>(engine, std::move(context)));
}

// Picks one of three renderers: on the window, offscreen, or the null one. It looks up the window
// through GlContext::current(), so addWindow has to run before it. The quality levels are loaded
// first, so they are in place before a renderer is constructed.
void addRenderer(Engine& engine, const RunOptions& options) {
  QualitySettings::load(options.assetsDir);
  if (!options.headless) {
    if (auto window = GlContext::current(); window && window->windowed()) {
      engine.addSystem(std::make_unique<RenderSystem>(engine, window, options.width, options.height));
      return;
    }
  }
  // Also reached when a run that is not headless got no window, so such a run can still draw
  // offscreen if options.render is set.
  if (options.render) {
    engine.addSystem(RenderSystem::offscreen(engine, options.width, options.height)).setFirstDrawnFrame(options.renderFromFrame);
    return;
  }
  engine.addSystem(std::make_unique<RenderSystem>(engine, options.width, options.height));
}

Json camerasSection(Engine& engine) {
  Json out = Json::array();
  for (Camera* c : engine.findObjectsOfType<Camera>(true))
    out.push_back({{"path", objectPath(c->gameObject())}, {"enabled", c->isActiveAndEnabled()}, {"fieldOfView", c->fieldOfView}});
  return out;
}

Json lightsSection(Engine& engine) {
  Json out = Json::array();
  for (Light* l : engine.findObjectsOfType<Light>(true))
    out.push_back({{"path", objectPath(l->gameObject())}, {"enabled", l->isActiveAndEnabled()}, {"intensity", l->intensity}});
  return out;
}

// With an empty level list the name is that of the fallback level, "Default".
Json qualitySection(Engine&) {
  return {{"index", QualitySettings::getQualityLevel()}, {"name", QualitySettings::current().name}};
}

Json screenshotsSection(Engine&) { return App::screenshots(); }

// Initialising this constant is what performs the registrations; its value is not read, hence
// maybe_unused. The chain stops at the first call that yields false, leaving the later ones
// unregistered.
[[maybe_unused]] const bool registered =
    registerSystemFactory(SystemOrder::Window, addWindow) && registerSystemFactory(SystemOrder::Render, addRenderer) &&
    registerDumpSection("cameras", camerasSection) && registerDumpSection("lights", lightsSection) &&
    registerDumpSection("quality", qualitySection) && registerDumpSection("screenshots", screenshotsSection);

}  // namespace

}  // namespace platform
