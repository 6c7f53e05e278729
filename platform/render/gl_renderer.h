#pragma once
// Internal: the OpenGL ES 3 renderer. Cameras draw into a frame image at the quality level's render
// scale; post-processing chains run on it; present() scales it to the screen image, draws the 2D
// overlay over it and shows it (window) or keeps it for screenshots (offscreen).
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/draw_list.h"
#include "platform/render/gl_context.h"
#include "platform/render/matrix.h"
#include "platform/render/mesh.h"
#include "platform/render/render_device.h"
#include "platform/render/render_image.h"

namespace platform {

class Camera;
class Light;
class MeshRenderer;
struct FontAtlas;

struct FrameStats {
  int renderWidth = 0, renderHeight = 0;  // the frame image the cameras drew into
  int screenWidth = 0, screenHeight = 0;
  int sceneDrawCalls = 0;    // sky, shadow and mesh draws, particles and sprites
  int overlayDrawCalls = 0;  // 2D overlay and full-screen copies
  int instances = 0;         // mesh instances drawn (all cameras)
  int batches = 0;
  bool shadows = false;
  int lights = 0;                  // point and spot lights in the last camera
  double prepareMs = 0;            // the renderer's own CPU work: gathering, culling and batching drawables
  double reflectionCaptureMs = 0;  // drawing the reflection cube, in the frame it was captured (once per level)
};

// EXT_texture_filter_anisotropic's names (the extension header does not sit well beside gl3.h).
constexpr GLenum kTextureMaxAnisotropy = 0x84FE, kMaxTextureMaxAnisotropy = 0x84FF;

// How much anisotropic filtering the driver offers (up to 8x; 0 without the extension). Software
// rasterisers get none: Mesa's llvmpipe filters anisotropically by walking every texel under a
// pixel's footprint, which took 7-12 s for one draw of a ground box seen at a glancing angle.
inline float textureAnisotropy() {
  static const float value = [] {
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!ext || !std::strstr(ext, "GL_EXT_texture_filter_anisotropic")) return 0.0f;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe"))) return 0.0f;
    GLfloat most = 0;
    glGetFloatv(kMaxTextureMaxAnisotropy, &most);
    return std::min(most, 8.0f);
  }();
  return value;
}

// Filtering and edge wrapping of the bound 2D texture. Mipmapped textures are also filtered
// anisotropically, so facades and roads seen at a glancing angle keep their detail.
inline void setTextureSampling(GLint minFilter, GLint magFilter, GLint wrap) {
  if (minFilter == GL_LINEAR_MIPMAP_LINEAR && textureAnisotropy() > 1)
    glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, textureAnisotropy());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Uploads an RGBA8 image as level 0 of `target` (a 2D texture or a cube face) with its mipmap
// levels made on the CPU (see mip_chain.h).
void uploadWithMips(GLenum target, const uint8_t* rgba, int width, int height);

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  bool build(const std::string& vertex, const std::string& fragment, std::string& error);
  GLuint id() const { return id_; }
  GLint loc(const std::string& name);
  void use() const { glUseProgram(id_); }

 private:
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> locations_;
};

// What a GL context keeps for every renderer that draws with it: compiled shaders and procedural
// textures are made once per run, not again for each renderer or level.
struct GlSharedResources {
  GlSharedResources() = default;
  ~GlSharedResources();
  GlSharedResources(const GlSharedResources&) = delete;
  GlSharedResources& operator=(const GlSharedResources&) = delete;
  GlProgram lit, shadow, sky, copy, unlit, overlay;
  bool built = false;
  std::map<std::string, std::unique_ptr<GlProgram>> custom;
  std::map<std::string, bool> customFailed;
  std::map<std::string, GLuint> textures;
};

class GlRenderer : public RenderDevice {
 public:
  explicit GlRenderer(std::shared_ptr<GlContext> context);
  ~GlRenderer() override;
  bool init(std::string& error);

  void renderCameras(Engine& engine, int screenWidth, int screenHeight);
  // Scales the frame to the screen image, draws the overlay, shows it in the window if there is one.
  void present(const std::vector<DrawList2D>& overlay);
  // Pixels of the last presented screen image, top row first.
  bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
  const FrameStats& stats() const { return stats_; }
  GlContext& context() { return *context_; }

  // RenderDevice
  bool allocateImage(int width, int height, int depthBits, GpuImage& out) override;
  void freeImage(const GpuImage& image) override;
  void blit(RenderImage& source, RenderImage& destination, Material* material, int pass) override;
  bool shaderSupported(const Shader& shader) override;

  // Instance layout: model matrix (16), normal matrix (9), colour (4).
  static constexpr int kInstanceFloats = 29;
  // Point and spot lights one draw takes (the lit shader's arrays).
  static constexpr int kMaxSceneLights = 8;

 private:
  struct GpuMesh {
    std::weak_ptr<Mesh> owner;
    uint64_t version = 0;
    GLuint vao = 0, positions = 0, normals = 0, uvs = 0, colors = 0, indices = 0, tangents = 0;
    GLsizei indexCount = 0;
    bool hasNormals = false, hasUv = false, hasColors = false, hasTangents = false;
  };
  struct Instance {
    float data[kInstanceFloats];
    Vec3 center;   // m, world: the bounding sphere for culling
    float radius;  // m
    int layer;
    MeshRenderer* renderer;
    bool scenery;  // drawn into the reflection cube (worked out only when the cube is captured)
  };
  // Texture names point into the renderer's own fields, which outlive the frame's drawing, so
  // making a key per instance copies no string.
  struct BatchKey {
    const Mesh* mesh;
    const std::string* texture;
    bool transparent;
    bool vertexAlpha;
    bool cull;
    bool castShadows;
    float texScale, metallic, roughness;
    float tileMetres;  // > 0: texture coordinates from the object's size in metres
    Vec3 emission;
    const std::string* normalMap;
    const std::string* emissionMap;
    auto lookFields() const;  // everything that tells two looks apart, as a tuple of references
    bool operator<(const BatchKey& o) const;
    static bool sameLook(const BatchKey& a, const BatchKey& b);
    static bool sameMesh(const BatchKey& a, const BatchKey& b) { return a.mesh == b.mesh; }
  };
  struct Batch {
    const BatchKey* key = nullptr;
    std::shared_ptr<Mesh> mesh;
    std::vector<const Instance*> items;
  };
  // The frame's instances sorted into groups once (by look, and by mesh for the shadow map);
  // each camera only fills the groups it sees.
  struct Grouping {
    std::vector<int> groupOf;     // per instance; -1 when it takes no part
    std::vector<Batch> groups;    // in draw order (opaque before transparent)
    std::vector<Batch*> visible;  // the groups one pass draws
    // Instances in `order` (sorted by key) form a new group wherever the key changes.
    template <class KeyAt>
    void fill(const std::vector<int>& order, const std::vector<std::pair<std::shared_ptr<Mesh>, BatchKey>>& instances,
              KeyAt keyAt, bool (*same)(const BatchKey&, const BatchKey&));
    void clearItems();
  };
  // The sun and the point and spot lights one view is lit by.
  struct SceneLights {
    Vec3 sunDir{0.3f, -1, 0.4f};
    Vec3 sunColor{0, 0, 0};
    bool sunShadows = false;
    int count = 0;
    float pos[4 * kMaxSceneLights] = {};
    float color[4 * kMaxSceneLights] = {};
    float dir[4 * kMaxSceneLights] = {};
  };

  // Resources.
  GpuMesh* gpuMesh(const std::shared_ptr<Mesh>& mesh);
  void uploadMesh(GpuMesh& g, const Mesh& m);
  void pruneMeshes();
  GLuint proceduralTexture(const std::string& name);
  GLuint fontTexture(const FontAtlas& atlas);
  GlProgram* customProgram(const Shader& shader, const Material* material);
  bool ensureImage(RenderImage& image);

  // Scene.
  void collect(Engine& engine);
  void drawCamera(Camera& camera, RenderImage& target);
  void drawShadowMap(const Vec3& sunDir, const Camera& camera, float far, Mat4& shadowMatrix);
  void drawBatches(GlProgram& program, const std::vector<Batch*>& batches, bool shadowPass);
  // Sorts the collected instances into look and shadow groups.
  void groupInstances();
  // Fills the groups with the instances that `seen` accepts (defined beside its callers).
  template <class Seen>
  void collectVisible(Grouping& grouping, Seen&& seen, bool markVisible);
  // Fills the look groups with the scenery a reflection cube face sees.
  void collectScenery(const Mat4& viewProj);
  void bindInstances(const std::vector<const Instance*>& items);
  // Sets the lit program up for one view (sun, lights, sky, fog, shadow map, reflection cube) and
  // draws the batches with it.
  void drawLit(const Mat4& viewProj, Vec3 eye, const Mat4& shadowMatrix, const SceneLights& L, Vec2 fog, GLuint envMap,
               const std::vector<Batch*>& batches);

  void drawSky(const Mat4& viewProj, Vec3 cameraPos, Vec3 sunDir, Vec3 sunColor, int cubeFace = -1);
  // Reflections (gl_environment.cpp). What paint and glass reflect: the sky cube, then the level's
  // static scenery drawn over it from above the player's start (by the first screen camera to
  // draw). Both are drawn once per level and again only when the sun changes.
  void captureEnvironment(Engine& engine, const Camera& camera, const SceneLights& L, bool screenCamera);
  void captureSky(Vec3 sunDir, Vec3 sunColor);
  void captureScenery(Engine& engine, const Camera& camera, const SceneLights& L);
  void releaseEnvironment();
  void drawParticlesAndSprites(const Camera& camera, const Mat4& viewProj, Vec2 fog);
  void runPostProcess(Engine& engine, Camera& camera);
  void resolveMsaa(int width, int height);
  void copyImage(RenderImage& from, RenderImage& to);
  void drawFullScreen();

  // Overlay.
  void drawOverlay(const std::vector<DrawList2D>& lists, int width, int height);

  std::shared_ptr<GlContext> context_;
  std::shared_ptr<GlSharedResources> shared_;
  GlProgram &lit_, &shadow_, &sky_, &copy_, &unlit_, &overlay_;
  std::map<std::string, std::unique_ptr<GlProgram>>& custom_;
  std::map<std::string, bool>& customFailed_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::map<std::string, GLuint>& textures_;
  std::map<uint64_t, GLuint> fontTextures_;
  GLuint emptyVao_ = 0, instanceBuffer_ = 0, dynamicVao_ = 0, dynamicBuffer_ = 0;
  size_t instanceCapacity_ = 0, dynamicCapacity_ = 0;
  GLuint shadowTexture_ = 0, shadowFbo_ = 0;
  GLuint skyCube_ = 0, sceneryCube_ = 0, envFbo_ = 0, envDepth_ = 0;
  Vec3 envSunDir_, envSunColor_{-1, -1, -1};
  size_t envLoads_ = 0;  // scene loads seen when the scenery was last captured
  bool envCaptured_ = false;
  int shadowSize_ = 0;
  GLuint msaaFbo_ = 0, msaaColor_ = 0, msaaDepth_ = 0;
  int msaaWidth_ = 0, msaaHeight_ = 0, msaaSamples_ = 0;
  int maxSamples_ = 0;

  RenderImage frame_;
  RenderImage output_;
  RenderImage post_[2];
  RenderImage scratch_;

  // This frame's drawables.
  std::vector<Instance> instances_;
  std::vector<std::pair<std::shared_ptr<Mesh>, BatchKey>> instanceKeys_;
  std::vector<BatchKey> shadowKeys_;  // per instance: its mesh alone
  std::vector<int> order_;
  Grouping looks_, shadowGroups_;
  std::vector<Light*> lights_;
  Engine* engine_ = nullptr;
  std::vector<float> dynamicVertices_;
  FrameStats stats_;
  bool useMsaa_ = false;
  bool blobShadows_ = false;  // this camera draws blob shadows (no shadow map)
};

}  // namespace platform
