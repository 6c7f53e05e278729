/*
 * Builds a GLB in memory. Each data call appends bytes to the shared buffer, describes them in the
 * public JSON document with a buffer view plus an accessor or image, and returns an index that the
 * test can use in the meshes or materials it adds to that document. Calling bytes() comes last and
 * joins the header, the JSON chunk and the binary chunk.
 */
#pragma once
// Writes small binary glTF files for loader tests: a JSON document and one binary buffer that the
// test fills with accessors as it describes them.
#include <stb_image_write.h>

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testsupport {

class GlbWriter {
 public:
  nlohmann::json doc = {{"asset", {{"version", "2.0"}}}};

  // Appends floats as one accessor of `type` ("VEC3", "VEC2", ...); returns the accessor index.
  int floats(const std::vector<float>& values, const char* type, int components) {
    size_t offset = append(values.data(), values.size() * sizeof(float));
    // The count is in elements, not floats: 9 values with 3 components give 3. The component
    // number must be nonzero and agree with the type string, as nothing here compares them.
    return accessor(offset, values.size() * sizeof(float), 5126, values.size() / components, type);
  }
  int indices(const std::vector<uint16_t>& values) {
    size_t offset = append(values.data(), values.size() * sizeof(uint16_t));
    return accessor(offset, values.size() * sizeof(uint16_t), 5123, values.size(), "SCALAR");
  }
  // A PNG image in the buffer; returns the image index.
  int png(int width, int height, const std::vector<uint8_t>& rgba) {
    // The encoder hands its output to a callback, so the bytes are gathered here first and
    // appended once their total size is known.
    std::vector<uint8_t> bytes;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
          auto* out = static_cast<std::vector<uint8_t>*>(ctx);
          out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &bytes, width, height, 4, rgba.data(), width * 4);
    size_t offset = append(bytes.data(), bytes.size());
    int view = bufferView(offset, bytes.size());
    doc["images"].push_back({{"bufferView", view}, {"mimeType", "image/png"}});
    return static_cast<int>(doc["images"].size()) - 1;
  }

  std::vector<uint8_t> bytes() {
    while (bin_.size() % 4) bin_.push_back(0);
    // Recorded after padding, so the length covers the filler bytes. An existing entry is kept, so
    // add all data before the first call.
    if (!doc.contains("buffers")) doc["buffers"] = nlohmann::json::array({{{"byteLength", bin_.size()}}});
    std::string text = doc.dump();
    while (text.size() % 4) text.push_back(' ');
    std::vector<uint8_t> out;
    // Shifting writes the low byte first on any host: 0x4E4F534A comes out as 4A 53 4F 4E, the
    // letters JSON.
    auto u32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'g', 'l', 'T', 'F'});
    u32(2);
    // File header, then two chunk headers with their padded contents: 100 bytes of text and 36 of
    // data give 164.
    u32(static_cast<uint32_t>(12 + 8 + text.size() + 8 + bin_.size()));
    u32(static_cast<uint32_t>(text.size()));
    u32(0x4E4F534Au);  // JSON
    out.insert(out.end(), text.begin(), text.end());
    u32(static_cast<uint32_t>(bin_.size()));
    u32(0x004E4942u);  // BIN
    out.insert(out.end(), bin_.begin(), bin_.end());
    return out;
  }

 private:
  // Pads before taking the offset, so each block starts on a multiple of 4: after three 16-bit
  // indices (6 bytes) the next begins at 8.
  size_t append(const void* data, size_t size) {
    while (bin_.size() % 4) bin_.push_back(0);
    size_t offset = bin_.size();
    bin_.insert(bin_.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return offset;
  }
  int bufferView(size_t offset, size_t length) {
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", length}});
    return static_cast<int>(doc["bufferViews"].size()) - 1;
  }
  int accessor(size_t offset, size_t length, int componentType, size_t count, const char* type) {
    int view = bufferView(offset, length);
    doc["accessors"].push_back({{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
    return static_cast<int>(doc["accessors"].size()) - 1;
  }
  std::vector<uint8_t> bin_;
};

}  // namespace testsupport
