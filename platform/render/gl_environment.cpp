// The reflection cube: the sky in every direction, then the level's static scenery drawn into it
// once when a level starts, so car paint and glass show the sky and what stands around them.
#include <chrono>
#include <vector>

#include "platform/physics/rigid_body.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"

namespace platform {

namespace {

constexpr int kCubeSize = 128;           // px per face: sharp enough for a mirror, cheap to draw
constexpr float kAbovePlayer = 3.0f;     // m: the capture point over the player's start
constexpr float kCaptureReach = 600.0f;  // m: scenery further away is in the fog anyway

GLuint makeCube() {
  GLuint cube = 0;
  glGenTextures(1, &cube);
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGBA8, kCubeSize, kCubeSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return cube;
}

// The faces drawn into `cube` through `fbo` get their mipmap levels (made on the CPU: cheaper
// than the software GPU's own mipmap generation, see mip_chain.h).
void finishCube(GLuint cube, GLuint fbo) {
  std::vector<uint8_t> faces[6];
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  for (int f = 0; f < 6; ++f) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, cube, 0);
    faces[f].resize(static_cast<size_t>(kCubeSize) * kCubeSize * 4);
    glReadPixels(0, 0, kCubeSize, kCubeSize, GL_RGBA, GL_UNSIGNED_BYTE, faces[f].data());
  }
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  for (int f = 0; f < 6; ++f) uploadWithMips(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, faces[f].data(), kCubeSize, kCubeSize);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// World to clip for one cube face seen from `eye`. A face shows the directions
// forward + x * right + y * up for x, y in -1..1 (GL's cube layout, as the sky shader's
// faceDirection writes them).
Mat4 faceViewProjection(int face, Vec3 eye, float nearPlane, float farPlane) {
  static const Vec3 axes[6][3] = {
      // forward, right, up
      {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}},
  };
  const Vec3(&a)[3] = axes[face];
  return Mat4::perspective(90, 1, nearPlane, farPlane) * Mat4::view(eye, a[1], a[2], a[0]);
}

}  // namespace

void GlRenderer::captureEnvironment(Engine& engine, const Camera& camera, const SceneLights& L, bool screenCamera) {
  bool sunChanged = !skyCube_ || distance(L.sunDir, envSunDir_) > 1e-4f || distance(L.sunColor, envSunColor_) > 1e-4f;
  if (sunChanged) {
    captureSky(L.sunDir, L.sunColor);
    envCaptured_ = false;
  }
  size_t loads = engine.scenes().history().size();
  if (!screenCamera || (envCaptured_ && loads == envLoads_)) return;
  auto start = std::chrono::steady_clock::now();
  captureScenery(engine, camera, L);
  envLoads_ = loads;
  envCaptured_ = true;
  stats_.reflectionCaptureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void GlRenderer::captureSky(Vec3 sunDir, Vec3 sunColor) {
  if (!skyCube_) skyCube_ = makeCube();
  if (!envFbo_) glGenFramebuffers(1, &envFbo_);
  envSunDir_ = sunDir, envSunColor_ = sunColor;
  glBindFramebuffer(GL_FRAMEBUFFER, envFbo_);
  glViewport(0, 0, kCubeSize, kCubeSize);
  glDisable(GL_SCISSOR_TEST);
  for (int f = 0; f < 6; ++f) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, skyCube_, 0);
    drawSky(Mat4(), {}, sunDir, sunColor, f);
  }
  finishCube(skyCube_, envFbo_);
}

void GlRenderer::captureScenery(Engine& engine, const Camera& camera, const SceneLights& L) {
  // Scenery: whatever no rigid body carries, and nothing of the player's.
  Object* player = engine.findWithTag("Player");
  for (Instance& inst : instances_) {
    const Object& o = inst.renderer->gameObject();
    bool players = player && (&o == player || o.transform().isChildOf(player->transform()));
    inst.scenery = !players && !inst.renderer->getComponentInParent<RigidBody>();
  }
  Vec3 eye = player ? player->transform().position() + Vec3{0, kAbovePlayer, 0} : camera.transform().position();
  float far = std::min(kCaptureReach, QualitySettings::current().drawDistance);

  if (!sceneryCube_) sceneryCube_ = makeCube();
  if (!envDepth_) {
    glGenRenderbuffers(1, &envDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, envDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kCubeSize, kCubeSize);
  }
  // The frame's counts stay those of the cameras' views.
  FrameStats kept = stats_;
  SceneLights lights = L;
  lights.sunShadows = false;
  glBindFramebuffer(GL_FRAMEBUFFER, envFbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, envDepth_);
  glViewport(0, 0, kCubeSize, kCubeSize);
  glDisable(GL_SCISSOR_TEST);
  for (int f = 0; f < 6; ++f) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, sceneryCube_, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    Mat4 viewProj = faceViewProjection(f, eye, 0.3f, far);
    drawSky(viewProj, eye, L.sunDir, L.sunColor, f);
    collectScenery(viewProj);
    // A cube face is seen mirrored, so the game's clockwise fronts turn anticlockwise.
    glFrontFace(GL_CCW);
    drawLit(viewProj, eye, Mat4(), lights, {far * 0.55f, far}, skyCube_, looks_.visible);
  }
  glFrontFace(GL_CW);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
  glDisable(GL_CULL_FACE);
  finishCube(sceneryCube_, envFbo_);
  stats_ = kept;
}

void GlRenderer::releaseEnvironment() {
  GLuint cubes[] = {skyCube_, sceneryCube_};
  glDeleteTextures(2, cubes);
  if (envFbo_) glDeleteFramebuffers(1, &envFbo_);
  if (envDepth_) glDeleteRenderbuffers(1, &envDepth_);
  skyCube_ = sceneryCube_ = envFbo_ = envDepth_ = 0;
}

}  // namespace platform
