#include "vehicles/simcar/skidmarks.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/data/field_writing.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/mesh_renderer.h"

using namespace platform;

namespace simcar {

namespace {

size_t slot(int number, int capacity) { return static_cast<size_t>(number % capacity); }

// Applies `f(array, size)` to each of the mesh's arrays, sized for `quads` quads.
template <class F>
void forEachArray(Mesh::Arrays& a, size_t quads, F f) {
  f(a.vertices, quads * 4);
  f(a.normals, quads * 4);
  f(a.tangents, quads * 4);
  f(a.colors, quads * 4);
  f(a.uv, quads * 4);
  f(a.triangles, quads * 6);
}

}  // namespace

void Skidmarks::onCreate() {
  skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
  if (MeshFilter* filter = getComponent<MeshFilter>()) {
    // A built-in primitive is shared by every object that shows it: the marks need a mesh of their own.
    bool shared = filter->mesh && filter->mesh.shared() == Mesh::primitive(filter->mesh->name());
    if (!filter->mesh || shared) filter->mesh = MeshHandle(std::make_shared<Mesh>("skidmarks"));
    // Room for a full ring up front: rebuilding never grows the arrays while marks are laid.
    Mesh::Arrays a = filter->mesh->edit();
    forEachArray(a, static_cast<size_t>(maxMarks), [](auto& array, size_t size) { array.reserve(size); });
  }
}

void Skidmarks::onStart() {
  // Sections are stored in world coordinates and written into the mesh unchanged.
  if (transform().position().sqrMagnitude() >= 1e-10f) transform().setPosition(Vec3());
}

Mesh* Skidmarks::mesh() const {
  MeshFilter* filter = getComponent<MeshFilter>();
  return filter ? filter->mesh.get() : nullptr;
}

int Skidmarks::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex) {
  if (intensity > 1) intensity = 1;
  if (intensity < 0) return -1;
  markSection& cur = skidmarks[slot(numMarks, maxMarks)];
  cur.pos = pos + normal * groundOffset;
  cur.normal = normal;
  cur.intensity = intensity;
  cur.lastIndex = lastIndex;
  if (lastIndex != -1) {
    markSection& last = skidmarks[slot(lastIndex, maxMarks)];
    Vec3 across = cross(cur.pos - last.pos, normal);
    float length = across.magnitude();
    across = length > 0.00001f ? across / length : Vec3();
    Vec3 half = across * markWidth * 0.5f;
    cur.posl = cur.pos + half;
    cur.posr = cur.pos - half;
    cur.tangent = Vec4(across.x, across.y, across.z, 1);
    if (last.lastIndex == -1) {
      // The strip's first section takes its edges around the second one's centre: no area.
      last.tangent = cur.tangent;
      last.posl = cur.pos + half;
      last.posr = cur.pos - half;
    }
  }
  updated = true;
  return numMarks++;
}

void Skidmarks::attachToWheelColliders() {
  for (WheelCollider* wheel : engine().findObjectsOfType<WheelCollider>()) wheel->gameObject().addComponent<WheelSkidmarks>();
  skidmake = true;
}

void Skidmarks::onLateFrame() {
  if (!skidmake) attachToWheelColliders();
  if (!updated) return;
  updated = false;
  rebuild();
}

void Skidmarks::rebuild() {
  Mesh* m = mesh();
  if (!m) return;
  const int stored = numMarks < maxMarks ? numMarks : maxMarks;
  auto forms = [&](const markSection& s) { return s.lastIndex != -1 && s.lastIndex > numMarks - maxMarks; };
  int n = 0;
  for (int i = 0; i < stored; ++i) n += forms(skidmarks[static_cast<size_t>(i)]) ? 1 : 0;
  segments_ = n;

  // The arrays keep their storage between rebuilds: no allocation once the ring has filled. A
  // quad's texture coordinates and triangles depend only on its place, so those already written
  // stay, unless someone else has changed the mesh since.
  Mesh::Arrays a = m->edit();
  size_t same = m == builtMesh_ && m->version() == builtVersion_ ? builtQuads_ : 0;
  forEachArray(a, static_cast<size_t>(n), [](auto& array, size_t size) { array.resize(size); });
  same = std::min(same, static_cast<size_t>(n));
  Vec3 lo, hi;
  size_t s = 0;
  for (int i = 0; i < stored; ++i) {
    const markSection& cur = skidmarks[static_cast<size_t>(i)];
    if (!forms(cur)) continue;
    const markSection& last = skidmarks[slot(cur.lastIndex, maxMarks)];
    const size_t v = s * 4;
    if (s == 0) lo = hi = last.posl;
    a.vertices[v] = last.posl;
    a.vertices[v + 1] = last.posr;
    a.vertices[v + 2] = cur.posl;
    a.vertices[v + 3] = cur.posr;
    for (size_t k = v; k < v + 4; ++k) Mesh::growBounds(lo, hi, a.vertices[k]);
    a.normals[v] = a.normals[v + 1] = last.normal;
    a.normals[v + 2] = a.normals[v + 3] = cur.normal;
    a.tangents[v] = a.tangents[v + 1] = last.tangent;
    a.tangents[v + 2] = a.tangents[v + 3] = cur.tangent;
    // Each colour made once, then stored whole: built in place and copied on, it would be read back
    // before its parts had landed.
    const Color lastColor(0, 0, 0, last.intensity), curColor(0, 0, 0, cur.intensity);
    a.colors[v] = lastColor;
    a.colors[v + 1] = lastColor;
    a.colors[v + 2] = curColor;
    a.colors[v + 3] = curColor;
    if (s >= same) {
      a.uv[v] = Vec2(0, 0);
      a.uv[v + 1] = Vec2(1, 0);
      a.uv[v + 2] = Vec2(0, 1);
      a.uv[v + 3] = Vec2(1, 1);
      const int b = static_cast<int>(v);
      int* t = &a.triangles[s * 6];
      t[0] = b;
      t[1] = b + 2;
      t[2] = b + 1;
      t[3] = b + 2;
      t[4] = b + 3;
      t[5] = b + 1;
    }
    ++s;
  }
  if (n > 0)
    m->editDone(lo, hi);
  else
    m->editDone();
  builtMesh_ = m;
  builtVersion_ = m->version();
  builtQuads_ = static_cast<size_t>(n);
}

void WheelSkidmarks::onStart() {
  skidCaller = Ref<Object>(transform().root().gameObject());
  wheel_col = getComponent<WheelCollider>();
  skidmarks = engine().findObjectOfType<Skidmarks>();
  if (!skidmarks) Log::info("No skidmarks object found. Skidmarks will not be drawn");
}

void WheelSkidmarks::onFixedStep() {
  WheelCollider* wheel = wheel_col.get();
  Skidmarks* manager = skidmarks.get();
  if (!wheel || !manager) return;
  WheelHit hit;
  wheel->getGroundHit(hit);  // a wheel in the air leaves the record zero
  float slip = std::fabs(hit.sidewaysSlip);
  if (slip > startSlipValue) {
    Object* caller = skidCaller.get();
    RigidBody* body = caller ? caller->getComponent<RigidBody>() : nullptr;
    Vec3 velocity = body ? body->velocity() : Vec3();  // no body: marks at the contact itself
    Vec3 point = hit.point + velocity * 2.0f * Time::deltaTime();
    lastSkidmark = manager->AddSkidMark(point, hit.normal, slip * 0.5f, lastSkidmark);
  } else {
    lastSkidmark = -1;
  }
}

}  // namespace simcar

using simcar::markSection;
using simcar::Skidmarks;
using simcar::WheelSkidmarks;

SKIDLINE_RECORD(markSection) {
  platform::dumpedField(r, "pos", &markSection::pos);
  platform::dumpedField(r, "normal", &markSection::normal);
  platform::dumpedField(r, "tangent", &markSection::tangent);
  platform::dumpedField(r, "posl", &markSection::posl);
  platform::dumpedField(r, "posr", &markSection::posr);
  platform::dumpedField(r, "intensity", &markSection::intensity);
  platform::dumpedField(r, "lastIndex", &markSection::lastIndex);
}

SKIDLINE_REGISTER(Skidmarks, "Skidmarks") {
  platform::dumpedField(r, "maxMarks", &Skidmarks::maxMarks);
  platform::dumpedField(r, "markWidth", &Skidmarks::markWidth);
  platform::dumpedField(r, "groundOffset", &Skidmarks::groundOffset);
  platform::dumpedField(r, "numMarks", &Skidmarks::numMarks);
  platform::dumpedField(r, "updated", &Skidmarks::updated);
  platform::dumpedField(r, "skidmake", &Skidmarks::skidmake);
  r.validate([](const Skidmarks& s, std::string& e) {
    if (s.maxMarks >= 1) return true;
    e = "maxMarks must be at least 1";
    return false;
  });
}

SKIDLINE_REGISTER(WheelSkidmarks, "WheelSkidmarks") {
  platform::dumpedField(r, "skidCaller", &WheelSkidmarks::skidCaller);
  platform::dumpedField(r, "startSlipValue", &WheelSkidmarks::startSlipValue);
  platform::dumpedField(r, "skidmarks", &WheelSkidmarks::skidmarks);
  platform::dumpedField(r, "lastSkidmark", &WheelSkidmarks::lastSkidmark);
  platform::dumpedField(r, "wheel_col", &WheelSkidmarks::wheel_col);
}
