// The GL renderer's scene pass: collecting drawables, shadows, instanced meshes, sky, particles,
// sprites and the cameras' post-processing chains.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "platform/core/log.h"
#include "platform/math/mathf.h"
#include "platform/render/blob_shadow.h"
#include "platform/render/camera.h"
#include "platform/render/gl_culling.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_scale.h"
#include "platform/render/sprite_renderer.h"

namespace platform {

namespace {

// Draws the scene of one frame. renderCameras sizes the frame image and has collect turn the
// enabled mesh renderers into instances with a batch key, which are sorted into groups once; each
// camera then just fills those groups with what it sees. drawCamera chooses the lights, brings
// reflections and shadow map up to date, and draws background, meshes and then blended particles
// and sprites, after which post-processing runs on the frame image. Groups point at the instances
// and keys, so those vectors must not change between collect and the last draw. GL state carries
// over from pass to pass, so each sets what it needs and undoes what would harm the next.
double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The sky and lit programs are both given these three colours, and the unlit program the horizon,
// so a change here keeps background, meshes and sprites in step.
constexpr Vec3 kSkyTop{0.22f, 0.42f, 0.82f};
constexpr Vec3 kSkyHorizon{0.70f, 0.80f, 0.92f};
constexpr Vec3 kGround{0.36f, 0.34f, 0.31f};

// Multiplies up the parent chain on each call and caches nothing, so the cost grows with the depth
// of the hierarchy.
Mat4 worldMatrix(const Transform& t) {
  Mat4 local = Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
  return t.parent() ? worldMatrix(*t.parent()) * local : local;
}

// Inverse transpose of the upper 3x3 (normals stay perpendicular under non-uniform scale).
void normalMatrix(const Mat4& m, float out[9]) {
  float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
  float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
  float det = a * A + b * B + c * C;
  // Written as a negated test so that a NaN determinant ends up here too. A flattened object, such
  // as one with scale (1, 0, 1), has determinant 0 and no inverse, and gets the identity instead
  // of infinities.
  if (!(std::fabs(det) > 1e-20f)) {
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::copy(id, id + 9, out);
    return;
  }
  // With scale (2, 1, 1) the cofactors on the diagonal are 1, 2 and 2 and the determinant is 2,
  // which gives 0.5, 1 and 1: normals shrink along the axis that was stretched.
  float s = 1.0f / det;
  // The cofactor matrix over the determinant, stored column by column.
  out[0] = A * s, out[1] = D * s, out[2] = G * s;
  out[3] = B * s, out[4] = E * s, out[5] = H * s;
  out[6] = C * s, out[7] = F * s, out[8] = I * s;
}

Vec3 rgb(const Color& c, float scale = 1) { return {c.r * scale, c.g * scale, c.b * scale}; }

}  // namespace

// drawLit uploads kMaxSceneLights entries into shader arrays of kMaxLights, so the two constants
// must change together.
static_assert(GlRenderer::kMaxSceneLights == glsl::kMaxLights);

namespace {
// Keys are compared by following their string pointers, so a key without a map needs a real empty
// string to point at, one that lives as long as the program.
const std::string kNoTexture;
}  // namespace

// `transparent` comes first, and false sorts before true, which puts opaque groups ahead of
// transparent ones. Strings are compared by content, so two renderers that each hold their own
// copy of a texture name share a batch. The tuple refers into the key and must not outlive it.
auto GlRenderer::BatchKey::lookFields() const {
  return std::tie(transparent, mesh, *texture, vertexAlpha, cull, castShadows, texScale, tileMetres, metallic, roughness,
                  emission.x, emission.y, emission.z, *normalMap, *emissionMap);
}
// Sorting and sameLook use the same fields, so equal looks end up side by side. A new field that
// affects drawing has to go into lookFields, or objects that differ in it would be drawn alike.
bool GlRenderer::BatchKey::operator<(const BatchKey& o) const { return lookFields() < o.lookFields(); }
bool GlRenderer::BatchKey::sameLook(const BatchKey& a, const BatchKey& b) { return a.lookFields() == b.lookFields(); }

// Cuts a sorted order into groups: keys A, A, B give groupOf 0, 0, 1. `order` must have equal keys
// next to each other, and keyAt must return references that stay valid for the frame, because each
// group keeps a pointer to its first key.
template <class KeyAt>
void GlRenderer::Grouping::fill(const std::vector<int>& order,
                                const std::vector<std::pair<std::shared_ptr<Mesh>, BatchKey>>& instances, KeyAt keyAt,
                                bool (*same)(const BatchKey&, const BatchKey&)) {
  // Instances absent from `order` keep -1, which collectVisible skips.
  groupOf.assign(instances.size(), -1);
  size_t used = 0;
  const BatchKey* last = nullptr;
  for (int i : order) {
    const BatchKey& k = keyAt(i);
    if (!last || !same(*last, k)) {
      // Groups of the last frame are reused in place, so their item lists keep the memory they
      // have.
      if (used == groups.size()) groups.emplace_back();
      Batch& g = groups[used++];
      g.key = &k;
      g.mesh = instances[static_cast<size_t>(i)].first;
      g.items.clear();
      last = &k;
    }
    groupOf[static_cast<size_t>(i)] = static_cast<int>(used - 1);
  }
  // Drops groups left over from a fuller frame. `visible` may hold pointers to old groups until
  // clearItems() empties it, which collectVisible does first.
  groups.resize(used);
}

void GlRenderer::Grouping::clearItems() {
  for (Batch& g : groups) g.items.clear();
  visible.clear();
}

void GlRenderer::groupInstances() {
  const size_t n = instanceKeys_.size();
  shadowKeys_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const BatchKey& key = instanceKeys_[i].second;
    // Keeps the mesh and sets the rest to fixed values, so one shadow draw covers all the looks of
    // a mesh. castShadows is true because drawBatches tests it, and cull is false, so both sides
    // of a surface reach the shadow map.
    shadowKeys_[i] = BatchKey{key.mesh, &kNoTexture, false, false, false, true, 1, 0, 1, 0, {}, &kNoTexture, &kNoTexture};
  }
  // The keys stay where they are until the next frame's collect, so groups point at them.
  auto look = [&](int i) -> const BatchKey& { return instanceKeys_[static_cast<size_t>(i)].second; };
  order_.resize(n);
  for (size_t i = 0; i < n; ++i) order_[i] = static_cast<int>(i);
  // Stable, so instances of one look stay in the order they were collected.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return look(a) < look(b); });
  looks_.fill(order_, instanceKeys_, look, BatchKey::sameLook);
  // Shadow groups: casters only, by mesh.
  order_.clear();
  for (size_t i = 0; i < n; ++i)
    if (instanceKeys_[i].second.castShadows) order_.push_back(static_cast<int>(i));
  // Which mesh comes first does not matter here; sorting by address just brings the instances of a
  // mesh together.
  std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) { return shadowKeys_[a].mesh < shadowKeys_[b].mesh; });
  shadowGroups_.fill(
      order_, instanceKeys_, [&](int i) -> const BatchKey& { return shadowKeys_[static_cast<size_t>(i)]; }, BatchKey::sameMesh);
}

// Rebuilds the frame's instances, keys, groups and light list. Keys point at strings inside the
// renderers and their materials, so these must not be changed or destroyed before the frame is
// drawn.
void GlRenderer::collect(Engine& engine) {
  instances_.clear();
  instanceKeys_.clear();
  instances_.reserve(engine.componentsOfType<MeshRenderer>().size());
  // The engine's list of renderers, walked in place: no copy of it per frame.
  engine.forEachOfType<MeshRenderer>([&](MeshRenderer& each) {
    MeshRenderer* r = &each;
    // Comes before the tests that skip a renderer, so a disabled one or one without a mesh also
    // reads as not visible. drawCamera sets the flag again for those a camera sees.
    r->setVisible(false);
    if (!r->isActiveAndEnabled()) return;
    MeshFilter* f = r->getComponent<MeshFilter>();
    if (!f || !f->mesh || f->mesh->vertexCount() == 0) return;
    const std::shared_ptr<Mesh>& mesh = f->mesh.shared();
    Mat4 m = worldMatrix(r->transform());
    Instance inst;
    // Fills the 29 floats that bindInstances points at: 0 to 15 the model matrix, 16 to 24 the
    // normal matrix, 25 to 28 the colour. A change of order here must be made there as well.
    std::copy(m.m, m.m + 16, inst.data);
    normalMatrix(m, inst.data + 16);
    inst.data[25] = r->color.r, inst.data[26] = r->color.g, inst.data[27] = r->color.b, inst.data[28] = r->color.a;
    const Bounds& b = mesh->bounds();
    inst.center = m.transformPoint(b.center);
    float sx = Vec3{m.at(0, 0), m.at(1, 0), m.at(2, 0)}.magnitude();
    float sy = Vec3{m.at(0, 1), m.at(1, 1), m.at(2, 1)}.magnitude();
    float sz = Vec3{m.at(0, 2), m.at(1, 2), m.at(2, 2)}.magnitude();
    // The largest axis scale covers the mesh however it is turned, as long as the matrix has no
    // shear. Extents (1, 2, 2) have length 3, so scale (1, 1, 2) gives a radius of 6.
    inst.radius = b.extents.magnitude() * std::max({sx, sy, sz});
    inst.layer = r->gameObject().layer();
    inst.renderer = r;
    inst.scenery = false;
    BatchKey key;
    key.mesh = mesh.get();
    key.texture = &r->texture;
    key.vertexAlpha = r->vertexColorAlpha;
    // An alpha just below 1, such as 0.9995, still counts as opaque and keeps depth writes and
    // shadows.
    key.transparent = r->vertexColorAlpha || r->color.a < 0.999f;
    // Built-in primitives are closed and wound consistently; meshes built in code are drawn two-sided.
    key.cull = !key.transparent && mesh == Mesh::primitive(mesh->name());
    key.castShadows = r->castShadows && !key.transparent;
    key.texScale = r->material.hasProperty("_TextureScale") ? r->material.getFloat("_TextureScale") : 1.0f;
    key.tileMetres = std::max(0.0f, r->material.getFloat("_TileMetres"));
    // Metallic-roughness from models; older scenes give a glossiness, which reads as smoothness.
    const Material& mat = r->material;
    key.metallic = clamp01(mat.getFloat("_Metallic"));
    // An explicit roughness wins. Otherwise glossiness 0 gives 1, 0.4 gives 0.7 and 1 gives 0.25,
    // so the old setting never reaches a perfect mirror.
    key.roughness =
        mat.hasProperty("_Roughness") ? clamp01(mat.getFloat("_Roughness")) : 1.0f - 0.75f * clamp01(mat.getFloat("_Glossiness"));
    Vec4 e = mat.getVector("_Emission");
    key.emission = {e.x, e.y, e.z};
    // Points at the binding's procedural name. A binding without such a name yields an empty
    // string, which drawBatches treats as no map.
    auto map = [&](const char* name) -> const std::string* {
      auto it = mat.textures().find(name);
      return it == mat.textures().end() ? &kNoTexture : &it->second.procedural;
    };
    key.normalMap = map("_NormalMap");
    key.emissionMap = map("_EmissionMap");
    // Both vectors grow together, so an index means the same renderer in each; groupOf relies on
    // that. The key entry also holds a shared pointer, which keeps the mesh alive until the next
    // collect.
    instances_.push_back(inst);
    instanceKeys_.emplace_back(mesh, std::move(key));
  });
  groupInstances();
  lights_ = Light::allLights();
}

// Refills a grouping for one pass with the instances `seen` accepts. The items point into
// instances_, so they hold until the next collect or the next call on the same grouping.
template <class Seen>
void GlRenderer::collectVisible(Grouping& grouping, Seen&& seen, bool markVisible) {
  grouping.clearItems();
  for (size_t i = 0; i < instances_.size(); ++i) {
    int g = grouping.groupOf[i];
    if (g < 0) continue;
    const Instance& inst = instances_[i];
    if (!seen(inst)) continue;
    Batch& b = grouping.groups[static_cast<size_t>(g)];
    // The first accepted instance lists its group, so groups with nothing to draw never reach
    // drawBatches.
    if (b.items.empty()) grouping.visible.push_back(&b);
    b.items.push_back(&inst);
    // Asked for by cameras only: an object that shows up just in the shadow map or a reflection
    // does not count as visible.
    if (markVisible) inst.renderer->setVisible(true);
  }
  // Groups in their sorted order, as the keys put them.
  std::sort(grouping.visible.begin(), grouping.visible.end());
}

// Leaves camera layers and the renderers' visible flags out of it. It overwrites the contents of
// looks_, so a camera has to fill its groups after this, not before.
void GlRenderer::collectScenery(const Mat4& viewProj) {
  FrustumPlane planes[6];
  frustumPlanes(viewProj, planes);
  collectVisible(
      looks_, [&](const Instance& inst) { return inst.scenery && sphereVisible(planes, inst.center, inst.radius); }, false);
}

// Call it with the mesh's vertex array bound: the pointers set at the end are stored in that array
// and replace those of its last batch.
void GlRenderer::bindInstances(const std::vector<const Instance*>& items) {
  // One upload per batch into the shared instance buffer (orphaned each time).
  dynamicVertices_.resize(items.size() * kInstanceFloats);
  for (size_t i = 0; i < items.size(); ++i)
    std::copy_n(items[i]->data, kInstanceFloats, dynamicVertices_.data() + i * kInstanceFloats);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  size_t bytes = dynamicVertices_.size() * sizeof(float);
  // Grows to at least double, so rising batch sizes cause few steps: 10 instances need 1160 bytes,
  // and a capacity of 1000 becomes 2000. Both branches ask for new storage, so the driver need not
  // wait for earlier draws that still read the old one.
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), dynamicVertices_.data());
  const GLsizei stride = kInstanceFloats * sizeof(float);
  auto ptr = [](int floats) { return reinterpret_cast<void*>(static_cast<uintptr_t>(floats * sizeof(float))); };
  // An attribute holds at most four floats, so the model matrix takes four locations at floats 0,
  // 4, 8 and 12, the normal matrix three at 16, 19 and 22, and the colour one at 25.
  for (int c = 0; c < 4; ++c) glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, ptr(c * 4));
  for (int c = 0; c < 3; ++c) glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, stride, ptr(16 + c * 3));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, ptr(25));
}

// Makes one instanced draw per batch. The program must be in use with its view uniforms set; this
// adds what differs per batch. In the shadow pass no textures, material values or blend state are
// touched.
void GlRenderer::drawBatches(GlProgram& program, const std::vector<Batch*>& batches, bool shadowPass) {
  for (const Batch* each : batches) {
    const Batch& batch = *each;
    const BatchKey& key = *batch.key;
    if (shadowPass && !key.castShadows) continue;
    GpuMesh* g = gpuMesh(batch.mesh);
    if (!g || g->indexCount == 0) continue;
    glBindVertexArray(g->vao);
    // Constant attribute values belong to the context and not to the vertex array, so they are set
    // again for each mesh that lacks an array: normals point up, colours are white.
    if (!g->hasNormals) glVertexAttrib3f(1, 0, 1, 0);
    if (!g->hasUv) glVertexAttrib2f(2, 0, 0);
    if (!g->hasColors) glVertexAttrib4f(3, 1, 1, 1, 1);
    if (!g->hasTangents) glVertexAttrib4f(12, 0, 0, 0, 1);
    // Has to follow the vertex array bind above, since it writes its pointers into the bound
    // array.
    bindInstances(batch.items);
    if (!shadowPass) {
      // The unit is chosen first because proceduralTexture binds a texture it has to create on the
      // active unit.
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, proceduralTexture(*key.texture));
      glUniform1i(program.loc("uVertexAlpha"), key.vertexAlpha ? 1 : 0);
      glUniform1f(program.loc("uTexScale"), key.texScale);
      glUniform1f(program.loc("uTileMetres"), key.tileMetres);
      glUniform1f(program.loc("uMetallic"), key.metallic);
      glUniform1f(program.loc("uRoughness"), key.roughness);
      // Units 2 and 3 may still hold an earlier batch's maps; these flags tell the shader whether
      // this batch has its own.
      glUniform1i(program.loc("uHasNormalMap"), key.normalMap->empty() ? 0 : 1);
      glUniform1i(program.loc("uHasEmissionMap"), key.emissionMap->empty() ? 0 : 1);
      if (!key.normalMap->empty()) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, proceduralTexture(*key.normalMap));
      }
      if (!key.emissionMap->empty()) {
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D, proceduralTexture(*key.emissionMap));
      }
      glActiveTexture(GL_TEXTURE0);
      glUniform3f(program.loc("uEmission"), key.emission.x, key.emission.y, key.emission.z);
      if (key.transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are tested against depth but do not write it, so one does not hide
        // another drawn after it.
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
    if (key.cull)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(batch.items.size()));
    ++stats_.sceneDrawCalls;
    ++stats_.batches;
    if (!shadowPass) stats_.instances += static_cast<int>(batch.items.size());
  }
  // Put back because a depth mask left off would also keep the next glClear from clearing depth.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// Draws the casters' depth as seen from the sun and returns in shadowMatrix the transform from
// world space to shadow map coordinates. It binds its own framebuffer and viewport, so the
// camera's target has to be bound afterwards.
void GlRenderer::drawShadowMap(const Vec3& sunDir, const Camera& camera, float far, Mat4& shadowMatrix) {
  const QualityLevel& q = QualitySettings::current();
  // The texture is remade when the quality level asks for another size; the framebuffer is kept
  // and given the new texture.
  if (shadowSize_ != q.shadowResolution) {
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    shadowSize_ = q.shadowResolution;
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    setTextureSampling(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE);
    // Makes a lookup compare a given depth with the stored one and return the result instead of
    // the depth. With linear filtering, the results of neighbouring texels are blended into a
    // softer edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    GLenum none = GL_NONE;
    // The framebuffer has depth alone, so drawing to and reading from colour are switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
  }
  // Cover a sphere in front of the camera; texel-snapped so shadows do not shimmer as it moves.
  float reach = std::min(far, 80.0f);
  float radius = reach * 0.5f;
  Vec3 center = camera.transform().position() + camera.transform().forward() * radius;
  // An up vector parallel to the view direction gives no usable rotation, so a nearly vertical sun
  // takes world forward instead.
  Quat rot = Quat::lookRotation(sunDir, std::fabs(sunDir.y) > 0.99f ? Vec3::forward() : Vec3::up());
  // Kept at the origin so that the view depends on the sun alone. The texel grid used below then
  // stays fixed in the world while the camera moves.
  Mat4 view = Mat4::view({0, 0, 0}, rot);
  Vec3 c = view.transformPoint(center);
  // With radius 40 and a 2048 map a texel is 80 / 2048, about 0.04 m, and the centre moves in
  // whole steps of that size.
  float texel = 2 * radius / shadowSize_;
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  // The near side lies 200 m further back towards the sun, so tall objects outside the sphere can
  // still throw their shadow into it.
  Mat4 proj = Mat4::orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - 200, c.z + radius);
  Mat4 viewProj = proj * view;
  Mat4 bias;
  // Halves and shifts clip space from -1..1 to the 0..1 of texture coordinates and depth: -0.5
  // becomes 0.25.
  bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
  bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
  shadowMatrix = bias * viewProj;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Pushes the stored depths a little away from the sun. Without this, rounding would make lit
  // surfaces shadow themselves in stripes.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  shadow_.use();
  glUniformMatrix4fv(shadow_.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
  FrustumPlane planes[6];
  frustumPlanes(viewProj, planes);
  // Culled against the sun's box and not the camera's view, since an object behind the camera can
  // cast a shadow into the picture.
  collectVisible(
      shadowGroups_, [&](const Instance& inst) { return sphereVisible(planes, inst.center, inst.radius); }, false);
  drawBatches(shadow_, shadowGroups_.visible, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Fills the target with the sky by a full-screen triangle. cubeFace is -1 for a camera, or the
// face of the reflection cube. It leaves the depth test off, which drawLit turns on again.
void GlRenderer::drawSky(const Mat4& viewProj, Vec3 cameraPos, Vec3 sunDir, Vec3 sunColor, int cubeFace) {
  sky_.use();
  glUniform1i(sky_.loc("uFace"), cubeFace);
  Mat4 inv = viewProj.inverse();
  glUniformMatrix4fv(sky_.loc("uInvViewProj"), 1, GL_FALSE, inv.m);
  glUniform3f(sky_.loc("uCameraPos"), cameraPos.x, cameraPos.y, cameraPos.z);
  glUniform3f(sky_.loc("uSkyTop"), kSkyTop.x, kSkyTop.y, kSkyTop.z);
  glUniform3f(sky_.loc("uSkyHorizon"), kSkyHorizon.x, kSkyHorizon.y, kSkyHorizon.z);
  glUniform3f(sky_.loc("uGround"), kGround.x, kGround.y, kGround.z);
  glUniform3f(sky_.loc("uSunDir"), sunDir.x, sunDir.y, sunDir.z);
  glUniform3f(sky_.loc("uSunColor"), sunColor.x, sunColor.y, sunColor.z);
  glDisable(GL_DEPTH_TEST);
  // The sky writes no depth, so whatever is drawn next lands in front of it, however far away.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  if (cubeFace < 0) ++stats_.sceneDrawCalls;  // the reflection cube is drawn once, not per frame
  glDepthMask(GL_TRUE);
}

// Draws the batches with the view's lighting into the framebuffer that is bound. The unit numbers
// set here must match those drawBatches binds: 0 for the base texture, 2 for the normal map and 3
// for emission, beside 1 for shadows and 4 for reflections.
void GlRenderer::drawLit(const Mat4& viewProj, Vec3 eye, const Mat4& shadowMatrix, const SceneLights& L, Vec2 fog, GLuint envMap,
                         const std::vector<Batch*>& batches) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glCullFace(GL_BACK);
  lit_.use();
  glUniformMatrix4fv(lit_.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
  glUniformMatrix4fv(lit_.loc("uShadowMatrix"), 1, GL_FALSE, shadowMatrix.m);
  glUniform3f(lit_.loc("uCameraPos"), eye.x, eye.y, eye.z);
  glUniform3f(lit_.loc("uSunDir"), L.sunDir.x, L.sunDir.y, L.sunDir.z);
  glUniform3f(lit_.loc("uSunColor"), L.sunColor.x, L.sunColor.y, L.sunColor.z);
  glUniform1i(lit_.loc("uLightCount"), L.count);
  // The arrays go up at full length, with zeros in unused entries; uLightCount tells the shader
  // how many to read.
  glUniform4fv(lit_.loc("uLightPos"), kMaxSceneLights, L.pos);
  glUniform4fv(lit_.loc("uLightColor"), kMaxSceneLights, L.color);
  glUniform4fv(lit_.loc("uLightDir"), kMaxSceneLights, L.dir);
  glUniform3f(lit_.loc("uSkyTop"), kSkyTop.x, kSkyTop.y, kSkyTop.z);
  glUniform3f(lit_.loc("uSkyHorizon"), kSkyHorizon.x, kSkyHorizon.y, kSkyHorizon.z);
  glUniform3f(lit_.loc("uGround"), kGround.x, kGround.y, kGround.z);
  glUniform2f(lit_.loc("uFog"), fog.x, fog.y);
  glUniform1i(lit_.loc("uTex"), 0);
  glUniform1i(lit_.loc("uShadowMap"), 1);
  glUniform1i(lit_.loc("uShadowOn"), L.sunShadows ? 1 : 0);
  glUniform1i(lit_.loc("uNormalMap"), 2);
  glUniform1i(lit_.loc("uEmissionMap"), 3);
  glUniform1i(lit_.loc("uEnvMap"), 4);
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_CUBE_MAP, envMap);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, L.sunShadows ? shadowTexture_ : 0);
  glActiveTexture(GL_TEXTURE0);
  drawBatches(lit_, batches, false);
  // The cube and the shadow map are unbound because later passes draw into them, and a texture
  // must not be readable by the same draw that writes it.
  glActiveTexture(GL_TEXTURE4);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
}

// Gathers particles, blob shadows and sprites as world-space triangles and draws them blended, one
// call per texture. It comes after the meshes so that the depth they wrote hides what lies behind
// them.
void GlRenderer::drawParticlesAndSprites(const Camera& camera, const Mat4& viewProj, Vec2 fog) {
  // Billboards and sprites, batched by texture into one stream of triangles each.
  std::map<std::string, std::vector<float>> byTexture;
  // Adds two triangles, corners 0 1 2 and 0 2 3, so six vertices of nine floats in the layout
  // init() gave dynamicVao_.
  auto quad = [](std::vector<float>& out, const Vec3 corner[4], const Color& c) {
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k : order) {
      out.insert(out.end(), {corner[k].x, corner[k].y, corner[k].z, uv[k][0], uv[k][1], c.r, c.g, c.b, c.a});
    }
  };
  // The camera's own axes span each particle's square, so it faces the camera from any angle.
  Vec3 right = camera.transform().right(), up = camera.transform().up();
  for (ParticleEmitter* e : engine_->findObjectsOfType<ParticleEmitter>()) {
    if (!e->isActiveAndEnabled() || e->particles().empty()) continue;
    auto& out = byTexture[e->texture];
    for (const Particle& p : e->particles()) {
      float h = p.size * 0.5f;
      Vec3 r = right * h, u = up * h;
      Vec3 corner[4] = {p.position - r - u, p.position + r - u, p.position + r + u, p.position - r + u};
      Color c = p.color;
      // Fades in a straight line over the particle's life: at age 1.5 of 2 a quarter of the alpha
      // is left. The lower limit keeps a lifetime of 0 from dividing by zero.
      c.a *= 1 - clamp01(p.age / std::max(p.lifetime, 1e-6f));
      quad(out, corner, c);
    }
  }
  if (blobShadows_) {
    for (BlobShadow* b : engine_->findObjectsOfType<BlobShadow>()) {
      float a = b->isActiveAndEnabled() ? b->strength() : 0.0f;
      if (a <= 0) continue;
      // Laid on the ground under the object, turned with its heading.
      Vec3 n = b->groundNormal().normalized();
      Vec3 fwd = b->transform().forward();
      // Takes out the part of the heading along the ground normal, so the quad lies flat on a
      // slope. If the heading runs along the normal nothing is left, and world forward is used.
      fwd = (fwd - n * dot(fwd, n)).normalized();
      if (fwd.sqrMagnitude() < 0.5f) fwd = Vec3::forward();
      Vec3 side = cross(n, fwd).normalized();
      // Raised 4 cm along the normal so that the blob does not flicker against the ground at the
      // same depth.
      Vec3 c = b->groundPoint() + n * 0.04f;
      Vec3 r = side * (b->size.x * 0.5f), f = fwd * (b->size.y * 0.5f);
      Vec3 corner[4] = {c - r - f, c + r - f, c + r + f, c - r + f};
      quad(byTexture["particle"], corner, Color(0, 0, 0, a));
    }
  }
  for (SpriteRenderer* s : engine_->findObjectsOfType<SpriteRenderer>()) {
    if (!s->isActiveAndEnabled()) continue;
    const Transform& t = s->transform();
    // Sprites take their corners through their own transform, so unlike particles they keep their
    // orientation and follow its scale.
    float hx = s->size.x * 0.5f, hy = s->size.y * 0.5f;
    Vec3 corner[4] = {t.transformPoint({-hx, -hy, 0}), t.transformPoint({hx, -hy, 0}), t.transformPoint({hx, hy, 0}),
                      t.transformPoint({-hx, hy, 0})};
    quad(byTexture[s->sprite], corner, s->color);
  }
  if (byTexture.empty()) return;
  unlit_.use();
  Vec3 cp = camera.transform().position();
  glUniformMatrix4fv(unlit_.loc("uViewProj"), 1, GL_FALSE, viewProj.m);
  glUniform3f(unlit_.loc("uCameraPos"), cp.x, cp.y, cp.z);
  glUniform2f(unlit_.loc("uFog"), fog.x, fog.y);
  glUniform3f(unlit_.loc("uSkyHorizon"), kSkyHorizon.x, kSkyHorizon.y, kSkyHorizon.z);
  glUniform1i(unlit_.loc("uTex"), 0);
  glEnable(GL_DEPTH_TEST);
  // Tested against the meshes' depth but not written, so the empty corners of one quad do not cut
  // holes into the next.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicBuffer_);
  for (auto& [texture, verts] : byTexture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, proceduralTexture(texture));
    // Replaces the contents of the buffer that dynamicVao_ already points at, so the attribute
    // pointers need no change between textures.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 9));
    ++stats_.sceneDrawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Draws one camera into its part of `target`. Reflections and shadows come first because they use
// framebuffers of their own; the target is bound after them.
void GlRenderer::drawCamera(Camera& camera, RenderImage& target) {
  const QualityLevel& q = QualitySettings::current();
  int tw = target.width(), th = target.height();
  int vx = static_cast<int>(std::lround(clamp01(camera.viewport.x) * tw));
  int vy = static_cast<int>(std::lround(clamp01(camera.viewport.y) * th));
  int vw = std::max(1, static_cast<int>(std::lround(clamp01(camera.viewport.width) * tw)));
  int vh = std::max(1, static_cast<int>(std::lround(clamp01(camera.viewport.height) * th)));
  // Cuts the viewport at the image's edge: on 100 pixels, x 0.5 and width 0.8 give a start of 50
  // and a width of 80, cut to 50. A start at the very edge leaves 0, and the camera is skipped,
  // which also keeps the aspect ratio below from dividing by zero.
  vw = std::min(vw, tw - vx);
  vh = std::min(vh, th - vy);
  if (vw <= 0 || vh <= 0) return;
  float far = std::min(camera.far, q.drawDistance);
  // Keeps the near plane above zero and at most half way to the far one: with far at 500, a near
  // of 600 becomes 250. The inner max keeps the upper limit above the lower, as std::clamp
  // requires.
  float nearPlane = std::clamp(camera.near, 0.001f, std::max(0.002f, far * 0.5f));
  Mat4 proj = camera.projection(static_cast<float>(vw) / vh, nearPlane, far);
  Mat4 view = camera.viewMatrix();
  Mat4 viewProj = proj * view;
  Vec3 cameraPos = camera.transform().position();

  // Lights: the strongest directional light is the sun; point and spot lights nearest in effect.
  SceneLights L;
  Light* sun = nullptr;
  std::vector<std::pair<float, Light*>> local;
  for (Light* l : lights_) {
    if (l->kind == LightKind::Directional) {
      // The comparison is strict, so of equally strong lights the first in the list stays the sun.
      if (!sun || l->intensity > sun->intensity) sun = l;
    } else if (l->intensity > 0 && l->range > 0) {
      float d = distance(l->transform().position(), cameraPos);
      if (d - l->range > far) continue;
      // Ranks by intensity, weakened by the distance beyond the light's range. Intensity 2 and
      // range 10 seen from 13 m give 2 / (1 + 3) = 0.5; inside the range the full intensity
      // counts.
      local.emplace_back(l->intensity / (1.0f + std::max(0.0f, d - l->range)), l);
    }
  }
  if (sun) {
    L.sunDir = sun->transform().forward().normalized();
    if (L.sunDir.sqrMagnitude() < 0.5f) L.sunDir = {0, -1, 0};
    L.sunColor = rgb(sun->color, sun->intensity);
    // Cameras drawing into images (the minimap) make do with blob shadows.
    L.sunShadows = sun->shadows && q.shadows && &target == &frame_;
  } else {
    // Sky and shading still get a valid direction, while sunColor stays black and no shadow map is
    // drawn.
    L.sunDir = Vec3{0.3f, -1, 0.4f}.normalized();
  }
  // Stable, so lights of equal weight do not change places from frame to frame at the cut-off
  // below.
  std::stable_sort(local.begin(), local.end(), [](auto& a, auto& b) { return a.first > b.first; });
  // The smallest of three limits: 12 lights in reach with pixelLights at 4 give 4.
  L.count = std::min<int>({static_cast<int>(local.size()), kMaxSceneLights, q.pixelLights});
  for (int i = 0; i < L.count; ++i) {
    Light* l = local[i].second;
    Vec3 p = l->transform().position(), d = l->transform().forward();
    Vec3 c = rgb(l->color, l->intensity);
    bool spot = l->kind == LightKind::Spot;
    // spotAngle is the full cone, so a 60 degree spot stores cos 30, about 0.87. The clamp keeps
    // the half angle between 0.5 and 89.5 degrees, where the cosine stays positive.
    float cosOuter = std::cos(clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    float* P = L.pos + 4 * i;
    float* C = L.color + 4 * i;
    float* D = L.dir + 4 * i;
    // The fourth components carry the extra values: range with the position, 1 for a spot or 0 for
    // a point light with the colour, and the cone's cosine with the direction.
    P[0] = p.x, P[1] = p.y, P[2] = p.z, P[3] = l->range;
    C[0] = c.x, C[1] = c.y, C[2] = c.z, C[3] = spot ? 1.0f : 0.0f;
    D[0] = d.x, D[1] = d.y, D[2] = d.z, D[3] = cosOuter;
  }
  stats_.lights = L.count;

  captureEnvironment(*engine_, camera, L, &target == &frame_);
  Mat4 shadowMatrix;
  if (L.sunShadows) drawShadowMap(L.sunDir, camera, far, shadowMatrix);
  stats_.shadows = L.sunShadows;

  // Target and clear.
  GLuint fbo = target.framebuffer();
  // Cameras that draw into the frame image go to the multisampled buffers when these are in use;
  // other images are drawn into directly.
  if (useMsaa_ && &target == &frame_) fbo = msaaFbo_;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(vx, vy, vw, vh);
  glScissor(vx, vy, vw, vh);
  // glClear ignores the viewport but obeys the scissor, so with several cameras on one image each
  // clears just its own part.
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  switch (camera.clearFlags) {
    case CameraClear::Sky:
      // Colour is not cleared, as the sky covers the camera's whole rectangle.
      glClear(GL_DEPTH_BUFFER_BIT);
      drawSky(viewProj, cameraPos, L.sunDir, L.sunColor);
      break;
    case CameraClear::Color:
      glClearColor(camera.clearColor.r, camera.clearColor.g, camera.clearColor.b, camera.clearColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
    case CameraClear::Nothing: break;
  }

  // Visible instances grouped by mesh and look: one instanced draw per group.
  auto groupStart = std::chrono::steady_clock::now();
  FrustumPlane planes[6];
  frustumPlanes(viewProj, planes);
  const int mask = camera.cullingMask;
  // An instance passes when its layer's bit is set and its sphere touches the view: layer 3 needs
  // bit value 8 in the mask. collectScenery fills these same groups, so this has to come after the
  // reflection capture.
  collectVisible(
      looks_, [&](const Instance& inst) { return ((mask >> inst.layer) & 1) && sphereVisible(planes, inst.center, inst.radius); },
      true);
  const std::vector<Batch*>& batches = looks_.visible;  // opaque first (key order)
  stats_.prepareMs += msSince(groupStart);

  // Follows the far distance: at 400 the pair is 220 and 400, so a quality level with a shorter
  // draw distance brings the fog in with it.
  Vec2 fog{far * 0.55f, far};
  glFrontFace(GL_CW);  // the game's triangles are clockwise seen from the front
  drawLit(viewProj, cameraPos, shadowMatrix, L, fog, envCaptured_ ? sceneryCube_ : skyCube_, batches);
  // Set per camera, and read by drawParticlesAndSprites in the next line, so the order of the two
  // matters.
  blobShadows_ = !L.sunShadows;
  drawParticlesAndSprites(camera, viewProj, fog);
  // A scissor left on would clip the clears, copies and resolves that follow.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_CULL_FACE);
}

// Runs the camera's enabled post-processors in the order the engine gives them. With two, post_[0]
// is read into post_[1] and then back, so the result is in post_[0] and is copied to the frame
// image.
void GlRenderer::runPostProcess(Engine& engine, Camera& camera) {
  std::vector<Component*> chain = engine.postProcessors(camera.gameObject());
  if (chain.empty()) return;
  // Ping-pong: each pass reads the previous result and writes the other image.
  for (RenderImage& p : post_) p.setSize(frame_.width(), frame_.height());
  copyImage(frame_, post_[0]);
  int current = 0;
  for (Component* c : chain) {
    // Skipped before the swap, so the next pass still reads the last result written.
    if (!c->isActiveAndEnabled()) continue;
    RenderImage& src = post_[current];
    RenderImage& dst = post_[1 - current];
    ensureImage(dst);
    c->onPostProcess(src, dst);
    current = 1 - current;
  }
  copyImage(post_[current], frame_);
}

// Averages the samples into the frame image. For a multisampled source both rectangles must be
// equal, hence the single size. The blit obeys the scissor test, so that must be off. Depth is not
// carried over.
void GlRenderer::resolveMsaa(int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frame_.framebuffer());
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// The entry point for a frame. Afterwards the frame image holds the result, ready for present();
// if that image cannot be allocated, nothing is drawn and stats() has just the sizes.
void GlRenderer::renderCameras(Engine& engine, int screenWidth, int screenHeight) {
  DriverAllocations driver;
  context_->makeCurrent();
  engine_ = &engine;
  stats_ = FrameStats{};
  const QualityLevel& q = QualitySettings::current();
  stats_.screenWidth = screenWidth;
  stats_.screenHeight = screenHeight;
  // A screen 1280 wide at a render scale of 0.75 gives 960. The lower limit of 1 keeps a tiny or
  // minimised window from asking for an empty image.
  int rw = std::max(1, static_cast<int>(std::lround(screenWidth * renderScaleOf(q))));
  int rh = std::max(1, static_cast<int>(std::lround(screenHeight * renderScaleOf(q))));
  stats_.renderWidth = rw;
  stats_.renderHeight = rh;
  frame_.setSize(rw, rh);
  if (!ensureImage(frame_)) return;

  auto collectStart = std::chrono::steady_clock::now();
  collect(engine);
  stats_.prepareMs += msSince(collectStart);
  std::vector<Camera*> cameras = Camera::allCameras();
  bool anyPost = false;
  for (Camera* c : cameras)
    if (!c->targetTexture && !engine.postProcessors(c->gameObject()).empty()) anyPost = true;
  // Multisampled cameras resolve into the frame image, where their post-processing runs.
  int samples = std::min(q.antiAliasing, maxSamples_);
  useMsaa_ = samples > 1;
  // Storage is made again when the size or the sample count changes; the object names are kept.
  if (useMsaa_ && (msaaWidth_ != rw || msaaHeight_ != rh || msaaSamples_ != samples)) {
    if (!msaaFbo_) glGenFramebuffers(1, &msaaFbo_);
    if (!msaaColor_) glGenRenderbuffers(1, &msaaColor_);
    if (!msaaDepth_) glGenRenderbuffers(1, &msaaDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, rw, rh);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, rw, rh);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) useMsaa_ = false;
    msaaWidth_ = rw, msaaHeight_ = rh, msaaSamples_ = samples;
  }

  // With no camera the screen shows black.
  glBindFramebuffer(GL_FRAMEBUFFER, useMsaa_ ? msaaFbo_ : frame_.framebuffer());
  glViewport(0, 0, rw, rh);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  // Clears the whole target once, since cameras may cover only part of it or clear nothing
  // themselves.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  for (Camera* c : cameras) {
    if (RenderImage* t = c->targetTexture.get()) {
      // An image that has not been created yet and asks for no depth is given some, since the
      // meshes need it to hide one another. One that already exists is left as it is.
      if (t->depthBits() == 0 && !t->isCreated()) t->setDepthBits(24);
      if (ensureImage(*t)) drawCamera(*c, *t);
      continue;
    }
    drawCamera(*c, frame_);
    // Post-processing reads the frame image, so with multisampling the samples must be resolved
    // there first. When no camera has a chain, a single resolve after the loop does.
    if (useMsaa_ && anyPost) resolveMsaa(rw, rh);
    runPostProcess(engine, *c);
  }
  if (useMsaa_ && !anyPost) resolveMsaa(rw, rh);
  // After the last draw, so no GPU mesh goes away while batches still use it. Meshes drawn this
  // frame are held by instanceKeys_ and can be dropped after a later collect at the earliest.
  pruneMeshes();
}

}  // namespace platform
