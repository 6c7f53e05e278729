// Scene-file names and authored fields of the renderer's components.
#include "platform/core/engine.h"
#include "platform/data/registry.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/sprite_renderer.h"

namespace platform {

// The strings are the spelling used in scene files, so changing one affects the scenes that use
// it, while the enumerators can be renamed freely in code.
SKIDLINE_ENUM(LightKind, {{"directional", LightKind::Directional}, {"point", LightKind::Point}, {"spot", LightKind::Spot}});
SKIDLINE_ENUM(CameraClear, {{"sky", CameraClear::Sky},
                            {"color", CameraClear::Color},
                            {"depth", CameraClear::Depth},
                            {"nothing", CameraClear::Nothing}});

// Each entry ties a text name to a member pointer. A member renamed in C++ needs only its
// right-hand side changed; a new member stays out of reach of scene files until it gets an entry
// here.
SKIDLINE_REGISTER(Camera, "Camera") {
  r.field("fieldOfView", &Camera::fieldOfView);
  r.field("orthographic", &Camera::orthographic);
  r.field("orthographicSize", &Camera::orthographicSize);
  r.field("near", &Camera::near);
  r.field("far", &Camera::far);
  r.field("depth", &Camera::depth);
  r.field("viewport", &Camera::viewport);
  r.field("clearColor", &Camera::clearColor);
  r.field("clearFlags", &Camera::clearFlags);
  r.field("cullingMask", &Camera::cullingMask);
}

SKIDLINE_REGISTER(MeshFilter, "MeshFilter") { r.field("mesh", &MeshFilter::mesh); }

SKIDLINE_REGISTER(MeshRenderer, "MeshRenderer") {
  r.field("color", &MeshRenderer::color);
  r.field("texture", &MeshRenderer::texture);
  r.field("vertexColorAlpha", &MeshRenderer::vertexColorAlpha);
  r.field("castShadows", &MeshRenderer::castShadows);
  r.field("receiveShadows", &MeshRenderer::receiveShadows);
  r.field("material", &MeshRenderer::material);
}

SKIDLINE_REGISTER(Light, "Light") {
  r.field("kind", &Light::kind);
  r.field("color", &Light::color);
  r.field("intensity", &Light::intensity);
  r.field("range", &Light::range);
  r.field("spotAngle", &Light::spotAngle);
  r.field("shadows", &Light::shadows);
}

// Only the authored settings are listed. The live particles, the playing state and the emission
// switch are run-time state and have no entry.
SKIDLINE_REGISTER(ParticleEmitter, "ParticleEmitter") {
  r.field("rate", &ParticleEmitter::rate);
  r.field("lifetime", &ParticleEmitter::lifetime);
  r.field("startSpeed", &ParticleEmitter::startSpeed);
  r.field("startSize", &ParticleEmitter::startSize);
  r.field("startColor", &ParticleEmitter::startColor);
  r.field("playOnStart", &ParticleEmitter::playOnStart);
  r.field("coneAngle", &ParticleEmitter::coneAngle);
  r.field("gravity", &ParticleEmitter::gravity);
  r.field("texture", &ParticleEmitter::texture);
  // The method names are capitalised here, unlike the C++ ones, so callers by name must use
  // "Play", not "play".
  r.method("Play", &ParticleEmitter::play);
  r.method("Stop", &ParticleEmitter::stop);
  r.method("Emit", &ParticleEmitter::emit);
}

SKIDLINE_REGISTER(SpriteRenderer, "SpriteRenderer") {
  r.field("color", &SpriteRenderer::color);
  r.field("size", &SpriteRenderer::size);
  r.field("sprite", &SpriteRenderer::sprite);
}

// Searches the engine anew on each call and keeps the lights that are active and enabled at that
// moment, so a light disabled later stays in a list already returned. The pointers are borrowed,
// and without a current engine the list is empty.
std::vector<Light*> Light::allLights() {
  std::vector<Light*> out;
  if (Engine* e = Engine::currentOrNull())
    for (Light* l : e->findObjectsOfType<Light>())
      if (l->isActiveAndEnabled()) out.push_back(l);
  return out;
}

}  // namespace platform
