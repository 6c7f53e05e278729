#pragma once
// Mesh filters hold the mesh an object shows; mesh renderers draw it with a colour, a procedural
// texture and the game's lit shader. Renderers sharing one mesh and look are drawn instanced.
#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"

namespace platform {

class MeshFilter : public Component {
 public:
  MeshHandle mesh;  // a primitive (shared) or a mesh of this object's own
};

class MeshRenderer : public Component {
 public:
  Color color;
  std::string texture;            // procedural texture name; empty for none
  bool vertexColorAlpha = false;  // blend with the vertex colours' alpha as opacity (skid marks)
  bool castShadows = true;
  bool receiveShadows = true;
  // Keywords and named properties for the lit shader ("_Glossiness", "_Emission", "_TextureScale").
  Material material;

  bool isVisible() const { return visible_; }
  // Internal: set by the renderer when a camera drew it in the last frame.
  void setVisible(bool v) { visible_ = v; }

 private:
  bool visible_ = false;
};

}  // namespace platform
