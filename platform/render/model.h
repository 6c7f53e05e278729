#pragma once
// Models: glTF 2.0 binary files (.glb) read into meshes, a node hierarchy and metallic-roughness
// materials. Scene files place a model on an object ("model": "models/NAME.glb"); its nodes become
// child objects named after the nodes, so wheels, axles and lamps can be found and moved.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/quaternion.h"
#include "platform/math/vector.h"
#include "platform/render/mesh.h"

namespace platform {

struct ModelMaterial {
  std::string name;
  Color baseColor{1, 1, 1, 1};  // linear, as the file stores it
  float metallic = 1, roughness = 1;
  Vec3 emissive{0, 0, 0};
  // Registered image texture names (see imageTexture()); empty when the material has none.
  std::string baseColorTexture, normalTexture, emissiveTexture;
  bool transparent = false;
  // > 0: the base texture repeats every so many metres of the placed (scaled) object, so a facade
  // keeps its windows' size on any block (material extras "tileMetres").
  float tileMetres = 0;
};

// One drawable piece of a node: a mesh and the index of its material (-1 for the default).
struct ModelPart {
  std::shared_ptr<Mesh> mesh;
  int material = -1;
};

struct ModelNode {
  std::string name;
  int parent = -1;
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
  std::vector<ModelPart> parts;
};

class Model {
 public:
  std::string file;              // as given to load
  std::vector<ModelNode> nodes;  // every parent before its children
  std::vector<ModelMaterial> materials;

  // Every part of every node in node order; MeshFilter fields name a part by its index here.
  std::vector<const ModelPart*> allParts() const;

  // Reads a .glb. On a missing, truncated or malformed file: null and one error naming the file.
  static std::shared_ptr<const Model> load(const std::string& path, std::string& error);
  static std::shared_ptr<const Model> fromBytes(const std::vector<uint8_t>& bytes, const std::string& shownName,
                                                std::string& error);
  // load() through a cache by path; a failed load is tried again next time.
  static std::shared_ptr<const Model> cached(const std::string& path, std::string& error);
};

// Decoded images of models, by name, for the renderer (RGBA8, top row first).
struct ImageTexture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};
void registerImageTexture(const std::string& name, ImageTexture image);
const ImageTexture* imageTexture(const std::string& name);

}  // namespace platform
