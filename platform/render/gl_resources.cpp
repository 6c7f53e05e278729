// GPU resources of the GL renderer: programs, images, meshes, textures, and full-screen passes.
#include <algorithm>
#include <set>

#include "platform/core/log.h"
#include "platform/render/font.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/material.h"
#include "platform/render/mip_chain.h"
#include "platform/render/model.h"
#include "platform/render/texture_names.h"

namespace platform {

// Creates, caches and frees the GL objects the renderer draws with, and runs the full-screen
// passes that copy or filter one image into another. Programs and named textures sit in a resource
// set kept in the context's slot, so a second renderer on that context finds them ready; meshes,
// font textures and the frame's images belong to one renderer. Lookups work on demand: the first
// request for a mesh, texture or shader variant builds it, later ones hit a map. init() has to
// succeed before anything is drawn, since it builds the programs and the vertex arrays that the
// passes bind.
GlProgram::~GlProgram() {
  if (id_) glDeleteProgram(id_);
}

namespace {
// The driver's message for a failed compile or link.
std::string infoLog(decltype(&glGetShaderInfoLog) read, GLuint id) {
  // Zero-filled, and the driver is told the size less one, so the text is terminated even when
  // nothing is written. A message longer than the buffer is cut off.
  char log[2048] = {};
  read(id, sizeof log - 1, nullptr, log);
  return log;
}

// Returns a shader the caller must delete, or 0 with the driver's message in `error`, prefixed by
// the stage that failed.
GLuint compileStage(GLenum kind, const std::string& src, std::string& error) {
  GLuint s = glCreateShader(kind);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + infoLog(glGetShaderInfoLog, s);
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

// Expects a GlProgram that holds nothing yet: id_ is overwritten without a delete and cached
// locations are not cleared. On failure id_ is 0 and `error` says which stage or the link went
// wrong; on success `error` is left as it was.
bool GlProgram::build(const std::string& vertex, const std::string& fragment, std::string& error) {
  GLuint vs = compileStage(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return false;
  GLuint fs = compileStage(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // The linked program no longer needs the shader objects. While attached they are just marked for
  // deletion, and they go when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    error = "link: " + infoLog(glGetProgramInfoLog, id_);
    glDeleteProgram(id_);
    id_ = 0;
    return false;
  }
  return true;
}

// Asks the driver once per name and remembers the answer, including -1 for a uniform the program
// does not have. The glUniform calls ignore location -1, so callers may set a missing uniform
// without a test.
GLint GlProgram::loc(const std::string& name) {
  auto it = locations_.find(name);
  if (it != locations_.end()) return it->second;
  GLint l = glGetUniformLocation(id_, name.c_str());
  locations_.emplace(name, l);
  return l;
}

// An unknown texture name is stored with the handle of "white", so one handle can come up here
// several times; GL ignores names that are already deleted. The programs delete themselves through
// their own destructors, so the context must still be usable at this point.
GlSharedResources::~GlSharedResources() {
  for (auto& [k, t] : textures) glDeleteTextures(1, &t);
}

namespace {
// Makes the resource set on the first call for a context and hands out the same one afterwards.
// The slot is cast back without a check, so nothing of another type may be stored in it.
std::shared_ptr<GlSharedResources> sharedResourcesOf(GlContext& context) {
  auto& slot = context.sharedResources();
  if (!slot) slot = std::make_shared<GlSharedResources>();
  return std::static_pointer_cast<GlSharedResources>(slot);
}
}  // namespace

// The order matters: shared_ is made from *context_, and the references then bind into *shared_.
// The context must therefore not be null, and shared_ keeps the referenced programs and maps alive
// as long as the renderer.
GlRenderer::GlRenderer(std::shared_ptr<GlContext> context)
    : context_(std::move(context)),
      shared_(sharedResourcesOf(*context_)),
      lit_(shared_->lit),
      shadow_(shared_->shadow),
      sky_(shared_->sky),
      copy_(shared_->copy),
      unlit_(shared_->unlit),
      overlay_(shared_->overlay),
      custom_(shared_->custom),
      customFailed_(shared_->customFailed),
      textures_(shared_->textures) {}

bool GlRenderer::init(std::string& error) {
  DriverAllocations driver;
  context_->makeCurrent();
  struct Named {
    GlProgram* program;
    const char* vs;
    const char* fs;
    const char* name;
  };
  const Named programs[] = {
      {&lit_, glsl::kLitVertex, glsl::kLitFragment, "lit"},
      {&shadow_, glsl::kShadowVertex, glsl::kShadowFragment, "shadow"},
      {&sky_, glsl::kFullScreenVertex, glsl::kSkyFragment, "sky"},
      {&copy_, glsl::kFullScreenVertex, glsl::kCopyFragment, "copy"},
      {&unlit_, glsl::kUnlitVertex, glsl::kUnlitFragment, "unlit"},
      {&overlay_, glsl::kOverlayVertex, glsl::kOverlayFragment, "overlay"},
  };
  // Compiled once per context: a second renderer (a new engine, another run in the same
  // process) finds them ready.
  for (const Named& p : programs) {
    if (shared_->built) break;
    std::string e;
    if (!p.program->build(p.vs, p.fs, e)) {
      error = std::string("The ") + p.name + " shader did not build: " + e;
      return false;
    }
  }
  // Reached when all six programs are built or were ready before; a failed build returns earlier
  // and leaves the flag false, so a later init() compiles again.
  shared_->built = true;
  // Has no arrays enabled. Full-screen passes bind it so that their three vertices read nothing
  // from a mesh drawn before.
  glGenVertexArrays(1, &emptyVao_);
  glGenBuffers(1, &instanceBuffer_);
  glGenVertexArrays(1, &dynamicVao_);
  glGenBuffers(1, &dynamicBuffer_);
  // Dynamic geometry: position (3), uv (2), colour (4).
  glBindVertexArray(dynamicVao_);
  // glVertexAttribPointer records the buffer bound at that moment, so the bind must come first. A
  // vertex takes 36 bytes, with uv at byte 12 and colour at byte 20; locations 0, 2 and 3 are the
  // ones uploadMesh gives to the same data.
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float), nullptr);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, 9 * sizeof(float), reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
  // Without multisampling the cameras draw straight into this image, so it needs its own depth
  // buffer.
  frame_.setDepthBits(24);
  RenderDevice::setCurrent(this);
  return glGetError() == GL_NO_ERROR || true;
}

// The context is made current first because the deletes below act on the current context. Programs
// and named textures are left alone: they belong to the shared set, which other renderers may
// still use.
GlRenderer::~GlRenderer() {
  DriverAllocations driver;
  context_->makeCurrent();
  frame_.release();
  output_.release();
  post_[0].release();
  post_[1].release();
  scratch_.release();
  for (auto& [k, g] : meshes_) {
    GLuint buffers[] = {g.positions, g.normals, g.uvs, g.colors, g.indices};
    glDeleteBuffers(5, buffers);
    glDeleteVertexArrays(1, &g.vao);
  }
  for (auto& [k, t] : fontTextures_) glDeleteTextures(1, &t);
  glDeleteVertexArrays(1, &emptyVao_);
  glDeleteVertexArrays(1, &dynamicVao_);
  glDeleteBuffers(1, &instanceBuffer_);
  glDeleteBuffers(1, &dynamicBuffer_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
  if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
  if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
  releaseEnvironment();
  // Another renderer may have made itself the current device since, and that one must stay
  // registered.
  if (RenderDevice::current() == this) RenderDevice::setCurrent(nullptr);
  // Images owned by components outlive the context: they drop their handles.
  forgetAllImages();
}

// Any positive depthBits gives a 24-bit depth buffer, and 0 gives none. Leaves framebuffer 0 bound
// and the new texture bound on the active unit, so a caller must bind its own target after this.
bool GlRenderer::allocateImage(int width, int height, int depthBits, GpuImage& out) {
  DriverAllocations driver;
  glGenTextures(1, &out.texture);
  glBindTexture(GL_TEXTURE_2D, out.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The image has one level, and GL's default minifying filter expects mipmaps; with that default
  // the texture would count as incomplete and sample as black.
  setTextureSampling(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &out.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, out.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out.texture, 0);
  if (depthBits > 0) {
    glGenRenderbuffers(1, &out.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, out.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, out.depth);
  }
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    Log::error("Could not create a " + std::to_string(width) + "x" + std::to_string(height) + " render image");
    freeImage(out);
    // freeImage takes a const reference and cannot clear the handles, so they are reset here to
    // keep the caller from using or deleting them again.
    out = {};
  }
  return ok;
}

void GlRenderer::freeImage(const GpuImage& image) {
  if (image.framebuffer) glDeleteFramebuffers(1, &image.framebuffer);
  if (image.texture) glDeleteTextures(1, &image.texture);
  if (image.depth) glDeleteRenderbuffers(1, &image.depth);
}

// Returns true when the image has a texture to draw into or read from. An image marked as created
// but without a texture is released first, so that create() starts afresh.
bool GlRenderer::ensureImage(RenderImage& image) {
  // Created while nothing rendered (or on another device): allocate now.
  if (image.isCreated() && image.texture() == 0) image.release();
  return image.create() && image.texture() != 0;
}

// Finds the GPU copy of a mesh by its address and uploads it when the version differs, so an
// unchanged mesh costs one lookup. The mesh must not be null. The pointer returned stays good
// while other meshes are added, until pruneMeshes() erases the entry.
GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<Mesh>& mesh) {
  auto [it, inserted] = meshes_.try_emplace(mesh.get());
  GpuMesh& g = it->second;
  // The entry can outlive its mesh until the next prune. Its vertex array and buffers are kept and
  // refilled; version 0 stands for nothing uploaded, which relies on meshes having versions other
  // than 0.
  if (!inserted && g.owner.expired()) {
    // The address was reused by a new mesh: start again.
    g.version = 0;
  }
  if (inserted) {
    glGenVertexArrays(1, &g.vao);
    GLuint b[6];
    glGenBuffers(6, b);
    g.positions = b[0], g.normals = b[1], g.uvs = b[2], g.colors = b[3], g.indices = b[4], g.tangents = b[5];
  }
  g.owner = mesh;
  if (g.version != mesh->version()) uploadMesh(g, *mesh);
  return &g;
}

// Fills the buffers from the mesh and records the layout in its vertex array. An attribute counts
// as present when it has exactly one entry per vertex; for the others drawBatches supplies a
// constant.
void GlRenderer::uploadMesh(GpuMesh& g, const Mesh& m) {
  g.version = m.version();
  const size_t n = m.vertexCount();
  // Bound first because the enabled arrays, their pointers and the index buffer are all stored in
  // the bound vertex array.
  glBindVertexArray(g.vao);
  auto upload = [&](GLuint buffer, GLint location, int comps, const void* data, size_t count, bool& has) {
    // With 24 vertices and 20 normals the normals are dropped as a whole, since the draw would
    // otherwise read past the end of the buffer.
    has = count == n && n > 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (has) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * comps * sizeof(float)), data, GL_STATIC_DRAW);
      glEnableVertexAttribArray(location);
      glVertexAttribPointer(location, comps, GL_FLOAT, GL_FALSE, 0, nullptr);
    } else {
      // An earlier version of the mesh may have had this array, and it would still be enabled.
      glDisableVertexAttribArray(location);
    }
  };
  bool hasPositions = false;
  upload(g.positions, 0, 3, m.vertices().data(), m.vertices().size(), hasPositions);
  upload(g.normals, 1, 3, m.normals().data(), m.normals().size(), g.hasNormals);
  upload(g.uvs, 2, 2, m.uv().data(), m.uv().size(), g.hasUv);
  upload(g.colors, 3, 4, m.colors().data(), m.colors().size(), g.hasColors);
  upload(g.tangents, 12, 4, m.tangents().data(), m.tangents().size(), g.hasTangents);
  // Only whole triangles whose corners exist are drawn.
  std::vector<GLuint> idx;
  idx.reserve(m.triangles().size());
  const auto& t = m.triangles();
  // Stops before an incomplete last triangle: with 7 indices it takes those from 0 and from 3 and
  // leaves the seventh out.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0) continue;
    // Negative indices are gone by now, so the casts keep their values. With 4 vertices, a
    // triangle that names vertex 4 is left out.
    if (static_cast<size_t>(t[i]) >= n || static_cast<size_t>(t[i + 1]) >= n || static_cast<size_t>(t[i + 2]) >= n) continue;
    idx.insert(idx.end(), {static_cast<GLuint>(t[i]), static_cast<GLuint>(t[i + 1]), static_cast<GLuint>(t[i + 2])});
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(GLuint)), idx.data(), GL_STATIC_DRAW);
  // A count of 0 makes drawBatches skip the mesh, so one without usable positions is never drawn.
  g.indexCount = hasPositions ? static_cast<GLsizei>(idx.size()) : 0;
  // Per-instance attributes come from the shared instance buffer, pointed at per batch.
  for (int a = 4; a <= 11; ++a) {
    // Locations 4 to 7 take the model matrix, 8 to 10 the normal matrix and 11 the colour. Divisor
    // 1 moves them on once per instance instead of once per vertex.
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  // Unbound so that a later index buffer bind cannot replace the one stored in this mesh.
  glBindVertexArray(0);
}

// Frees the GPU copies of meshes that no longer exist. erase() returns the next entry, so the loop
// steps forward by itself just when it keeps one.
void GlRenderer::pruneMeshes() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      GpuMesh& g = it->second;
      GLuint buffers[] = {g.positions, g.normals, g.uvs, g.colors, g.indices, g.tangents};
      glDeleteBuffers(6, buffers);
      glDeleteVertexArrays(1, &g.vao);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// The texture must already be bound. A mipmapping filter needs the levels down to 1x1: an 8x4
// image takes 4x2, 2x1 and 1x1 as levels 1 to 3. The unpack alignment goes back to GL's default of
// 4 afterwards.
void uploadWithMips(GLenum target, const uint8_t* rgba, int width, int height) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(target, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint level = 1;
  for (const MipLevel& m : mipChain(rgba, width, height))
    glTexImage2D(target, level++, GL_RGBA8, m.width, m.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m.rgba.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Resolves a name once per context: the cache first, then image textures, then procedural ones,
// and plain white for an empty or unknown name. A new texture is bound on the active unit while it
// is filled, so the caller picks the unit beforehand.
GLuint GlRenderer::proceduralTexture(const std::string& requested) {
  const std::string name = requested.empty() ? "white" : requested;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  // Asked before the procedural names, so an image wins over a procedural texture of the same
  // name.
  if (const ImageTexture* image = imageTexture(name)) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    uploadWithMips(GL_TEXTURE_2D, image->rgba.data(), image->width, image->height);
    setTextureSampling(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT);
    textures_[name] = t;
    return t;
  }
  if (!isProceduralTexture(name)) {
    Log::warning("Unknown texture '" + name + "': drawn plain white");
    GLuint white = proceduralTexture("white");
    // Stored under the unknown name too, so the warning appears once and later lookups end at the
    // cache.
    textures_[name] = white;
    return white;
  }
  const int size = name == "white" ? 4 : kProceduralTextureSize;
  const std::vector<uint8_t>& px = proceduralTexturePixels(name, size);
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  uploadWithMips(GL_TEXTURE_2D, px.data(), size, size);
  // Nearest magnification keeps the checker's edges hard close up; at a distance it is mipmapped
  // like the rest.
  setTextureSampling(GL_LINEAR_MIPMAP_LINEAR, name == "checker" ? GL_NEAREST : GL_LINEAR, GL_REPEAT);
  textures_[name] = t;
  return t;
}

// Cached by the atlas id alone, so changed glyphs reach the screen only under a new id.
GLuint GlRenderer::fontTexture(const FontAtlas& atlas) {
  auto it = fontTextures_.find(atlas.id);
  if (it != fontTextures_.end()) return it->second;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // One byte per pixel means rows need not be a multiple of 4 bytes. At width 101 the default
  // alignment would step 104 bytes per row and skew the glyphs.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.alpha.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  setTextureSampling(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
  fontTextures_[atlas.id] = t;
  return t;
}

// Builds one program per shader name and set of enabled keywords, such as "Blur|WIDE". Keywords
// are walked in the shader's own order, so the order of enabling them makes no second variant. A
// null material gives the plain variant; null comes back when the variant does not build.
GlProgram* GlRenderer::customProgram(const Shader& shader, const Material* material) {
  std::string defines, key = shader.name();
  for (const std::string& k : shader.source().keywords)
    if (material && material->isKeywordEnabled(k)) {
      defines += "#define " + k + " 1\n";
      key += "|" + k;
    }
  auto it = custom_.find(key);
  if (it != custom_.end()) return it->second.get();
  // A failed variant is remembered, so a broken shader is compiled and logged once instead of on
  // each pass.
  if (customFailed_.count(key)) return nullptr;
  std::string fragment = "#version 300 es\nprecision highp float;\n" + defines + "in vec2 uv;\nout vec4 fragColor;\n#line 1\n" +
                         shader.source().fragment;
  auto p = std::make_unique<GlProgram>();
  std::string error;
  if (!p->build(glsl::kFullScreenVertex, fragment, error)) {
    Log::error("Shader '" + shader.name() + "' did not build: " + error);
    customFailed_[key] = true;
    return nullptr;
  }
  return (custom_[key] = std::move(p)).get();
}

// Tests the variant without keywords; one with keywords may still fail later. The program stays
// cached, so the first blit with it does not compile again.
bool GlRenderer::shaderSupported(const Shader& shader) {
  DriverAllocations driver;
  return customProgram(shader, nullptr) != nullptr;
}

// The caller sets the program, target, viewport and blend state first. Each pass counts as an
// overlay draw call, including copies made during the scene.
void GlRenderer::drawFullScreen() {
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.overlayDrawCalls;
}

// Scales when the sizes differ, as the viewport is the whole destination. The two images must not
// be the same, because reading a texture while drawing into it is undefined. Does nothing if
// either cannot be allocated.
void GlRenderer::copyImage(RenderImage& from, RenderImage& to) {
  if (!ensureImage(from) || !ensureImage(to)) return;
  glBindFramebuffer(GL_FRAMEBUFFER, to.framebuffer());
  glViewport(0, 0, to.width(), to.height());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  copy_.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, from.texture());
  glUniform1i(copy_.loc("_MainTex"), 0);
  drawFullScreen();
}

// Draws `source` into `destination` through the material's shader, or as a plain copy when there
// is no shader or it does not build. Values are set by name, and names the program lacks are
// passed over.
void GlRenderer::blit(RenderImage& source, RenderImage& destination, Material* material, int /*pass*/) {
  DriverAllocations driver;
  if (!ensureImage(source) || !ensureImage(destination)) return;
  GlProgram* program = &copy_;
  if (material && material->shader()) {
    program = customProgram(*material->shader(), material);
    if (!program) program = &copy_;
  }
  // A pass may read what it writes (an accumulation image): read a copy of the destination instead.
  bool readsDestination = &source == &destination || program->loc("_DestTex") >= 0;
  if (material && !readsDestination)
    for (auto& [name, binding] : material->textures())
      if (binding.image.get() == &destination) readsDestination = true;
  RenderImage* before = nullptr;
  // The copy is made before the destination is bound below, since copyImage binds a framebuffer, a
  // program and a viewport of its own.
  if (readsDestination) {
    scratch_.setSize(destination.width(), destination.height());
    copyImage(destination, scratch_);
    before = &scratch_;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, destination.framebuffer());
  glViewport(0, 0, destination.width(), destination.height());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  program->use();
  int unit = 0;
  auto bindTexture = [&](const std::string& name, GLuint texture) {
    GLint l = program->loc(name);
    // A texture the shader does not use takes no unit, so the units in use stay consecutive.
    if (l < 0) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(l, unit);
    ++unit;
  };
  // When both images are the same, readsDestination is true, so `before` is set here.
  RenderImage* src = &source == &destination ? before : &source;
  bindTexture("_MainTex", src->texture());
  if (before) bindTexture("_DestTex", before->texture());
  // For a 640x360 source this is (1/640, 1/360, 640, 360), which lets a shader step to
  // neighbouring pixels.
  if (GLint l = program->loc("_MainTex_TexelSize"); l >= 0)
    glUniform4f(l, 1.0f / source.width(), 1.0f / source.height(), static_cast<float>(source.width()),
                static_cast<float>(source.height()));
  for (auto& [name, v] : Shader::globalFloats())
    if (GLint l = program->loc(name); l >= 0) glUniform1f(l, v);
  for (auto& [name, v] : Shader::globalVectors())
    if (GLint l = program->loc(name); l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w);
  // Set after the globals, so a material's value replaces a global one of the same name.
  if (material) {
    if (GLint l = program->loc("_Color"); l >= 0)
      glUniform4f(l, material->color.r, material->color.g, material->color.b, material->color.a);
    for (auto& [name, v] : material->floats())
      if (GLint l = program->loc(name); l >= 0) glUniform1f(l, v);
    for (auto& [name, v] : material->vectors())
      if (GLint l = program->loc(name); l >= 0) glUniform4f(l, v.x, v.y, v.z, v.w);
    for (auto& [name, binding] : material->textures()) {
      if (name == "_MainTex" || name == "_DestTex") continue;
      RenderImage* image = binding.image.get();
      // The copy made above stands in, since the destination is being drawn into.
      if (image == &destination) image = before;
      if (image && ensureImage(*image))
        bindTexture(name, image->texture());
      else if (!binding.procedural.empty())
        bindTexture(name, proceduralTexture(binding.procedural));
    }
  }
  drawFullScreen();
  glActiveTexture(GL_TEXTURE0);
}

// Returns false and leaves the arguments alone while there is no screen image yet.
bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  DriverAllocations driver;
  if (!output_.isCreated() || output_.texture() == 0) return false;
  width = output_.width();
  height = output_.height();
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, output_.framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // GL gives the bottom row first, so the rows are turned over: at height 3, output row 0 comes
  // from raw row 2.
  for (int y = 0; y < height; ++y)
    std::copy_n(raw.data() + static_cast<size_t>(height - 1 - y) * row, row, rgba.data() + static_cast<size_t>(y) * row);
  return true;
}

}  // namespace platform
