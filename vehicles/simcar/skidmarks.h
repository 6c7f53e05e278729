#pragma once
// The scene's skid-mark manager: a ring of mark sections laid by slipping tyres, drawn as one mesh
// of quads on the ground faded by each section's intensity. The simulated car's wheels add sections
// directly; WheelSkidmarks does it for every wheel collider, which the manager attaches by itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/lifetime.h"
#include "platform/math/vector.h"

namespace platform {
class Mesh;
class WheelCollider;
}  // namespace platform

namespace simcar {

struct markSection {
  platform::Vec3 pos;     // m, world
  platform::Vec3 normal;  // unit length
  platform::Vec4 tangent;
  platform::Vec3 posl;  // m, world: left edge
  platform::Vec3 posr;  // m, world: right edge
  float intensity = 0;  // 0..1
  int lastIndex = 0;
};

class Skidmarks : public platform::Component {
 public:
  int maxMarks = 1024;
  float markWidth = 0.275f;    // m
  float groundOffset = 0.02f;  // m above the ground
  int numMarks = 0;
  bool updated = false;
  bool skidmake = false;
  std::vector<markSection> skidmarks;

  // Adds a section continuing the strip whose last section is `lastIndex` (-1 starts one); the new
  // section's number, or -1 when nothing was added.
  int AddSkidMark(platform::Vec3 pos, platform::Vec3 normal, float intensity, int lastIndex);

  void onCreate() override;
  void onStart() override;
  void onLateFrame() override;

  // The mesh the marks are drawn with (the object's mesh filter's).
  platform::Mesh* mesh() const;
  // Segments in the last rebuilt mesh.
  int segmentCount() const { return segments_; }

 private:
  void attachToWheelColliders();
  void rebuild();
  int segments_ = 0;
  // The mesh as the last rebuild left it, and how many quads' texture coordinates and triangles it holds.
  const platform::Mesh* builtMesh_ = nullptr;
  uint64_t builtVersion_ = 0;
  size_t builtQuads_ = 0;
};

class WheelSkidmarks : public platform::Component {
 public:
  platform::Ref<platform::Object> skidCaller;
  float startSlipValue = 0.4f;  // sideways slip (rad) where marks start
  platform::Ref<Skidmarks> skidmarks;
  int lastSkidmark = -1;
  platform::Ref<platform::WheelCollider> wheel_col;

  void onStart() override;
  void onFixedStep() override;
};

}  // namespace simcar
