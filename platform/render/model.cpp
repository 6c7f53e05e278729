// Reading .glb models with tinygltf. The file's right-handed axes (+z forward, +x left) become the
// game's left-handed ones (+z forward, +x right) by mirroring x; the mirror turns every triangle
// inside out, so each one's winding is reversed as well.
#include "platform/render/model.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace platform {

namespace {

// Models never reach outside their own file: external buffers and images are refused.
bool noFileExists(const std::string&, void*) { return false; }
// Hands the path back unchanged, so an error shows it as the model wrote it.
std::string keepPath(const std::string& p, void*) { return p; }
bool noRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err) *err += "the model refers to an outside file '" + path + "'; models hold everything in one .glb";
  return false;
}
bool noWrite(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// Reads one accessor as floats (n components per element), checking every byte it touches.
class AccessorReader {
 public:
  // Both references are kept: the model and the error string must outlive the reader, and a
  // failure writes straight into the caller's string.
  AccessorReader(const tinygltf::Model& m, std::string& error) : m_(m), error_(error) {}

  // Fills out with count * components packed floats, whatever the stride in the file. Integer or
  // normalised component types are refused, not converted. An accessor with no elements succeeds
  // and leaves out empty.
  bool floats(int index, int components, std::vector<float>& out, const std::string& what) {
    const tinygltf::Accessor* a = accessor(index, what);
    if (!a) return false;
    if (a->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || tinygltf::GetNumComponentsInType(a->type) != components)
      return fail(what + " must be " + std::to_string(components) + " floats per vertex");
    const uint8_t* base = nullptr;
    size_t stride = 0;
    if (!span(*a, components * 4, base, stride, what)) return false;
    out.resize(a->count * components);
    // Copied with memcpy because the bytes in the buffer need not be aligned for a float.
    for (size_t i = 0; i < a->count; ++i) std::memcpy(&out[i * components], base + i * stride, components * 4);
    // One NaN or infinity would spread into the bounds and any normals computed from these values,
    // so the whole accessor is refused.
    for (float f : out)
      if (!std::isfinite(f)) return fail(what + " holds a number that is not finite");
    return true;
  }

  // Widens 1, 2 or 4 byte indices to int and checks each against vertexCount, so the triangle
  // arrays built from them name existing vertices only.
  bool indices(int index, std::vector<int>& out, size_t vertexCount) {
    const tinygltf::Accessor* a = accessor(index, "indices");
    if (!a) return false;
    int size = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(a->componentType));
    if (a->type != TINYGLTF_TYPE_SCALAR ||
        (a->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
         a->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT && a->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
      return fail("indices must be unsigned integers");
    const uint8_t* base = nullptr;
    size_t stride = 0;
    if (!span(*a, size, base, stride, "indices")) return false;
    out.resize(a->count);
    for (size_t i = 0; i < a->count; ++i) {
      const uint8_t* p = base + i * stride;
      // Put together byte by byte, lowest first, which needs no alignment: 0x34 0x12 becomes
      // 0x1234. The top byte is cast before its shift because shifting it by 24 as an int could
      // overflow the sign bit.
      uint32_t v = size == 1   ? p[0]
                   : size == 2 ? uint32_t(p[0] | p[1] << 8)
                               : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
      if (v >= vertexCount) return fail("an index names vertex " + std::to_string(v) + " of " + std::to_string(vertexCount));
      out[i] = static_cast<int>(v);
    }
    return true;
  }

  size_t count(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_.accessors.size() ? m_.accessors[index].count : 0;
  }

 private:
  bool fail(const std::string& message) {
    error_ = message;
    return false;
  }
  // Finds an accessor by index, or sets the error and returns null. Sparse accessors are turned
  // away here because the readers take values from the buffer view alone and would miss the
  // replaced elements.
  const tinygltf::Accessor* accessor(int index, const std::string& what) {
    if (index < 0 || static_cast<size_t>(index) >= m_.accessors.size()) {
      fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
      return nullptr;
    }
    const tinygltf::Accessor& a = m_.accessors[index];
    if (a.sparse.isSparse) {
      fail(what + ": sparse accessors are not supported");
      return nullptr;
    }
    return &a;
  }
  // Turns an accessor into a base pointer and a stride by following accessor, buffer view and
  // buffer, checking each index on the way. Base and stride are for use only when it returns true.
  bool span(const tinygltf::Accessor& a, int elementBytes, const uint8_t*& base, size_t& stride, const std::string& what) {
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m_.bufferViews.size()) return fail(what + " has no buffer view");
    const tinygltf::BufferView& v = m_.bufferViews[a.bufferView];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m_.buffers.size()) return fail(what + " has no buffer");
    const std::vector<unsigned char>& data = m_.buffers[v.buffer].data;
    // A stride of 0 means tightly packed, so elements follow each other at their own size.
    stride = v.byteStride ? v.byteStride : static_cast<size_t>(elementBytes);
    if (stride < static_cast<size_t>(elementBytes)) return fail(what + ": the stride is smaller than one element");
    size_t start = v.byteOffset + a.byteOffset;
    // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes at
    // stride 16 need 2 * 16 + 12 = 44, not 48.
    size_t need = a.count == 0 ? 0 : (a.count - 1) * stride + elementBytes;
    // The order of these tests matters: each subtraction is reached only after the test before it
    // has shown that it cannot wrap below zero. The view must fit its buffer, and the elements
    // must fit the view.
    if (v.byteOffset > data.size() || v.byteLength > data.size() - v.byteOffset || a.byteOffset > v.byteLength ||
        need > v.byteLength - a.byteOffset)
      return fail(what + " reaches past the end of its buffer");
    base = data.data() + start;
    return true;
  }

  const tinygltf::Model& m_;
  std::string& error_;
};

// The key that ties a material to its pixels: readMaterials() stores it in the material and
// registers the image under the same string. Image 2 of models/car.glb is
// "model:models/car.glb#2".
std::string textureName(const std::string& file, int image) { return "model:" + file + "#" + std::to_string(image); }

// Fills out.materials in file order, since parts refer to them by index, then registers every
// image as RGBA8. Images go in the global table, not in the model.
bool readMaterials(const tinygltf::Model& m, const std::string& file, Model& out, std::string& error) {
  // Resolves a texture index to the registered name of its image. A negative index means the
  // material has no such texture: that succeeds and leaves the name empty. Textures sharing one
  // image get the same name.
  auto texture = [&](int textureIndex, std::string& name) {
    if (textureIndex < 0) return true;
    if (static_cast<size_t>(textureIndex) >= m.textures.size()) {
      error = "a material names texture " + std::to_string(textureIndex) + ", which does not exist";
      return false;
    }
    int image = m.textures[textureIndex].source;
    if (image < 0 || static_cast<size_t>(image) >= m.images.size()) {
      error = "texture " + std::to_string(textureIndex) + " has no image";
      return false;
    }
    name = textureName(file, image);
    return true;
  };
  for (const tinygltf::Material& mat : m.materials) {
    ModelMaterial mm;
    mm.name = mat.name;
    const auto& pbr = mat.pbrMetallicRoughness;
    // A factor list of another length is passed over, and the default from ModelMaterial stays.
    if (pbr.baseColorFactor.size() == 4)
      mm.baseColor = Color(float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]), float(pbr.baseColorFactor[2]),
                           float(pbr.baseColorFactor[3]));
    mm.metallic = float(pbr.metallicFactor);
    mm.roughness = float(pbr.roughnessFactor);
    if (mat.emissiveFactor.size() == 3)
      mm.emissive = {float(mat.emissiveFactor[0]), float(mat.emissiveFactor[1]), float(mat.emissiveFactor[2])};
    mm.transparent = mat.alphaMode == "BLEND";
    // Read only when it is a number; a negative value becomes 0, which means no tiling by size.
    if (mat.extras.IsObject() && mat.extras.Has("tileMetres") && mat.extras.Get("tileMetres").IsNumber())
      mm.tileMetres = std::max(0.0f, float(mat.extras.Get("tileMetres").GetNumberAsDouble()));
    if (!texture(pbr.baseColorTexture.index, mm.baseColorTexture) || !texture(mat.normalTexture.index, mm.normalTexture) ||
        !texture(mat.emissiveTexture.index, mm.emissiveTexture))
      return false;
    out.materials.push_back(std::move(mm));
  }
  for (size_t i = 0; i < m.images.size(); ++i) {
    const tinygltf::Image& img = m.images[i];
    // The byte count must match the dimensions exactly, as the loop below indexes the pixels by
    // width, height and component count without further checks.
    if (img.width <= 0 || img.height <= 0 || img.bits != 8 || img.component < 1 || img.component > 4 ||
        img.image.size() != size_t(img.width) * img.height * img.component) {
      error = "image " + std::to_string(i) + " could not be decoded to 8-bit pixels";
      return false;
    }
    ImageTexture t;
    t.width = img.width, t.height = img.height;
    t.rgba.resize(size_t(img.width) * img.height * 4);
    for (size_t p = 0; p < size_t(img.width) * img.height; ++p) {
      const unsigned char* s = &img.image[p * img.component];
      uint8_t* d = &t.rgba[p * 4];
      // One or two components are grey, spread over red, green and blue; the second of two is
      // alpha. Grey 90 with alpha 40 becomes 90, 90, 90, 40, and images without alpha become
      // opaque.
      d[0] = s[0];
      d[1] = img.component >= 3 ? s[1] : s[0];
      d[2] = img.component >= 3 ? s[2] : s[0];
      d[3] = img.component == 4 ? s[3] : img.component == 2 ? s[1] : 255;
    }
    registerImageTexture(textureName(file, static_cast<int>(i)), std::move(t));
  }
  return true;
}

// Turns one glTF primitive into a mesh of its own with x mirrored. The part is filled only on
// success; its material index is copied unchecked and tested by readNodes().
bool readPrimitive(const tinygltf::Model& m, const tinygltf::Primitive& p, const std::string& name, ModelPart& part,
                   std::string& error) {
  // tinygltf leaves the mode at -1 when it is not set; glTF's default is triangles, so both pass.
  if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) {
    error = "mesh '" + name + "': only triangle lists are supported";
    return false;
  }
  AccessorReader r(m, error);
  auto attr = [&](const char* key) {
    auto it = p.attributes.find(key);
    return it == p.attributes.end() ? -1 : it->second;
  };
  std::vector<float> pos, nrm, uv, tan;
  if (attr("POSITION") < 0) {
    error = "mesh '" + name + "' has no POSITION";
    return false;
  }
  if (!r.floats(attr("POSITION"), 3, pos, "mesh '" + name + "' POSITION")) return false;
  // POSITION sets the vertex count; every other attribute must have as many entries and every
  // index must lie below it.
  size_t n = pos.size() / 3;
  // A missing attribute succeeds and leaves its array empty, which the code below takes as "not
  // given". One that is present but malformed fails the whole primitive.
  auto optional = [&](const char* key, int comps, std::vector<float>& out) {
    if (attr(key) < 0) return true;
    if (!r.floats(attr(key), comps, out, "mesh '" + name + "' " + key)) return false;
    if (out.size() / comps != n) {
      error = "mesh '" + name + "' " + key + " has " + std::to_string(out.size() / comps) + " entries for " + std::to_string(n) +
              " vertices";
      return false;
    }
    return true;
  };
  if (!optional("NORMAL", 3, nrm) || !optional("TEXCOORD_0", 2, uv) || !optional("TANGENT", 4, tan)) return false;
  std::vector<int> tris;
  if (p.indices >= 0) {
    if (!r.indices(p.indices, tris, n)) {
      // The reader wrote its message into this same string without knowing the mesh, so the name
      // is put in front of it.
      error = "mesh '" + name + "': " + error;
      return false;
    }
  } else {
    // Without indices the vertices are used in order, each three in a row making a triangle.
    tris.resize(n);
    for (size_t i = 0; i < n; ++i) tris[i] = static_cast<int>(i);
  }
  // Must come before the winding swap, which touches i + 1 and i + 2 of each group of three.
  if (tris.size() % 3) {
    error = "mesh '" + name + "': the index count is not a multiple of three";
    return false;
  }
  // Swapping the last two corners reverses the winding: 0, 1, 2 becomes 0, 2, 1. This makes up for
  // the mirrored x below.
  for (size_t i = 0; i < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
  auto mesh = std::make_shared<Mesh>(name);
  std::vector<Vec3> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = {-pos[i * 3], pos[i * 3 + 1], pos[i * 3 + 2]};
  mesh->setVertices(std::move(v));
  if (!uv.empty()) {
    std::vector<Vec2> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = {uv[i * 2], uv[i * 2 + 1]};
    mesh->setUv(std::move(t));
  }
  mesh->setTriangles(std::move(tris));
  if (!nrm.empty()) {
    std::vector<Vec3> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = {-nrm[i * 3], nrm[i * 3 + 1], nrm[i * 3 + 2]};
    mesh->setNormals(std::move(t));
  } else {
    // Needs the mirrored vertices and the reversed triangles already in the mesh, or the normals
    // would not match the final faces.
    mesh->recalculateNormals();
  }
  if (!tan.empty()) {
    std::vector<Vec4> t(n);
    // The sign in w is flipped along with x: the bitangent is cross(normal, tangent) * w, and
    // mirroring both vectors reverses the direction of their cross product relative to the
    // mirrored surface.
    for (size_t i = 0; i < n; ++i) t[i] = Vec4(-tan[i * 4], tan[i * 4 + 1], tan[i * 4 + 2], -tan[i * 4 + 3]);
    mesh->setTangents(std::move(t));
  }
  mesh->recalculateBounds();
  part.mesh = std::move(mesh);
  part.material = p.material;
  return true;
}

// Flattens the node hierarchy into out.nodes and reads the meshes on the way. Parents are stored
// as positions in out.nodes, not as glTF node numbers. A mesh used by two nodes is read twice,
// giving each node its own copy.
bool readNodes(const tinygltf::Model& m, Model& out, std::string& error) {
  std::vector<int> roots;
  if (!m.scenes.empty()) {
    // A missing or out-of-range default scene falls back to the first one.
    int s = m.defaultScene >= 0 && static_cast<size_t>(m.defaultScene) < m.scenes.size() ? m.defaultScene : 0;
    roots = m.scenes[s].nodes;
  } else {
    // With no scene at all, the roots are the nodes that no other node lists as a child. If every
    // node is in a cycle there are none, and fromBytes() reports a file without nodes.
    std::vector<bool> child(m.nodes.size(), false);
    for (const auto& n : m.nodes)
      for (int c : n.children)
        if (c >= 0 && static_cast<size_t>(c) < m.nodes.size()) child[c] = true;
    for (size_t i = 0; i < m.nodes.size(); ++i)
      if (!child[i]) roots.push_back(static_cast<int>(i));
  }
  std::vector<bool> seen(m.nodes.size(), false);
  // Depth first, parents before children; a node reached twice is a fault (glTF nodes form trees).
  std::vector<std::pair<int, int>> stack;
  // Pushed in reverse so that they pop in file order: roots 4, 2 are pushed as 2, 4, and node 4
  // becomes the first output node.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.emplace_back(*it, -1);
  while (!stack.empty()) {
    auto [index, parent] = stack.back();
    stack.pop_back();
    if (index < 0 || static_cast<size_t>(index) >= m.nodes.size()) {
      error = "a node list names node " + std::to_string(index) + ", which does not exist";
      return false;
    }
    // This also ends the walk on a cycle, which would otherwise push the same nodes forever.
    if (seen[index]) {
      error = "node " + std::to_string(index) + " appears twice in the hierarchy";
      return false;
    }
    seen[index] = true;
    const tinygltf::Node& gn = m.nodes[index];
    ModelNode node;
    node.name = gn.name.empty() ? "node" + std::to_string(index) : gn.name;
    for (char& c : node.name)
      if (c == '/') c = '_';  // object paths use '/'
    node.parent = parent;
    if (!gn.matrix.empty()) {
      error = "node '" + node.name + "': give translation, rotation and scale instead of a matrix";
      return false;
    }
    if (gn.translation.size() == 3)
      node.position = {-float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2])};
    // Mirroring x keeps the x part of a rotation and negates y and z: a turn of 90 degrees about y
    // becomes -90, while one about x stays as it is.
    if (gn.rotation.size() == 4)
      node.rotation = Quat(float(gn.rotation[0]), -float(gn.rotation[1]), -float(gn.rotation[2]), float(gn.rotation[3]));
    // Scale along the axes is unaffected by the mirror, so no sign changes here.
    if (gn.scale.size() == 3) node.scale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
    if (gn.mesh >= 0) {
      if (static_cast<size_t>(gn.mesh) >= m.meshes.size()) {
        error = "node '" + node.name + "' names mesh " + std::to_string(gn.mesh) + ", which does not exist";
        return false;
      }
      const tinygltf::Mesh& gm = m.meshes[gn.mesh];
      for (size_t k = 0; k < gm.primitives.size(); ++k) {
        ModelPart part;
        std::string name = gm.name.empty() ? node.name : gm.name;
        if (!readPrimitive(m, gm.primitives[k], name, part, error)) return false;
        // Works only because readMaterials() has filled out.materials by now. A material of -1
        // passes and means the default.
        if (part.material >= static_cast<int>(out.materials.size())) {
          error = "mesh '" + name + "' names material " + std::to_string(part.material) + ", which does not exist";
          return false;
        }
        node.parts.push_back(std::move(part));
      }
    }
    // The position this node is about to take, which its children store as their parent. Since
    // they are pushed only after it is stored, every parent comes before its children.
    int me = static_cast<int>(out.nodes.size());
    out.nodes.push_back(std::move(node));
    for (auto it = gn.children.rbegin(); it != gn.children.rend(); ++it) stack.emplace_back(*it, me);
  }
  return true;
}

// One table shared by all models, created on first use. As a std::map it keeps entries in place,
// so pointers from imageTexture() survive later registrations under other names.
std::map<std::string, ImageTexture>& imageTextures() {
  static std::map<std::string, ImageTexture> table;
  return table;
}

}  // namespace

// The pointers lead into this model's own nodes, so they last only as long as the model and its
// node lists stay unchanged.
std::vector<const ModelPart*> Model::allParts() const {
  std::vector<const ModelPart*> out;
  for (const ModelNode& n : nodes)
    for (const ModelPart& p : n.parts) out.push_back(&p);
  return out;
}

std::shared_ptr<const Model> Model::fromBytes(const std::vector<uint8_t>& bytes, const std::string& shownName,
                                              std::string& error) {
  auto fail = [&](const std::string& why) {
    error = "Cannot load model '" + shownName + "': " + why;
    return nullptr;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0)
    return fail("not a binary glTF file (it does not start with 'glTF')");
  // Bytes 8 to 11 of the header hold the file's total length, lowest byte first. Bytes past that
  // length are tolerated; fewer mean a truncated file.
  uint32_t declared = uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8 | uint32_t(bytes[10]) << 16 | uint32_t(bytes[11]) << 24;
  if (declared > bytes.size())
    return fail("the file is cut short (" + std::to_string(bytes.size()) + " of " + std::to_string(declared) + " bytes)");
  // The loader takes the size as an unsigned int, so a larger one would be cut by the cast below.
  if (bytes.size() > 0xffffffffu) return fail("the file is too large");
  tinygltf::TinyGLTF loader;
  // Must be set before loading, so that the loader uses these refusals in place of its own file
  // access.
  loader.SetFsCallbacks(tinygltf::FsCallbacks{noFileExists, keepPath, noRead, noWrite, nullptr});
  tinygltf::Model gm;
  std::string err, warn;
  bool ok = false;
  // An exception thrown while parsing becomes an ordinary load error, with ok still false.
  try {
    ok = loader.LoadBinaryFromMemory(&gm, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()), "");
  } catch (const std::exception& e) { err = e.what(); }
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    // Folds the loader's message into a single line, after its trailing line breaks are trimmed.
    for (char& c : err)
      if (c == '\n') c = ' ';
    return fail(err.empty() ? "the file could not be read" : err);
  }
  auto model = std::make_shared<Model>();
  model->file = shownName;
  std::string why;
  // Materials go first because readNodes() checks each part's material index against them.
  if (!readMaterials(gm, shownName, *model, why) || !readNodes(gm, *model, why)) return fail(why);
  if (model->nodes.empty()) return fail("the file holds no nodes");
  return model;
}

std::shared_ptr<const Model> Model::load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot load model '" + path + "': the file cannot be read";
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return fromBytes(bytes, path, error);
}

// A hit returns the same shared model without looking at the file again and leaves error
// untouched. Only successes are stored.
std::shared_ptr<const Model> Model::cached(const std::string& path, std::string& error) {
  static std::map<std::string, std::shared_ptr<const Model>> cache;
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  auto m = load(path, error);
  if (m) cache[path] = m;
  return m;
}

void registerImageTexture(const std::string& name, ImageTexture image) { imageTextures()[name] = std::move(image); }

// Null when no image has that name. Registering the name again replaces the contents behind a
// pointer returned earlier.
const ImageTexture* imageTexture(const std::string& name) {
  auto it = imageTextures().find(name);
  return it == imageTextures().end() ? nullptr : &it->second;
}

}  // namespace platform
