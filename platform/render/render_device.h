#pragma once
// Internal: what engine-side render objects (images, full-screen passes) need from the live GPU
// renderer. Null when nothing renders (headless without rendering, or no GL).
#include <cstdint>
#include <set>

namespace platform {

class RenderImage;
class Material;
class Shader;

struct GpuImage {
  uint32_t texture = 0;
  uint32_t framebuffer = 0;
  uint32_t depth = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  static RenderDevice* current();
  static void setCurrent(RenderDevice* device);

  virtual bool allocateImage(int width, int height, int depthBits, GpuImage& out) = 0;
  virtual void freeImage(const GpuImage& image) = 0;
  virtual void blit(RenderImage& source, RenderImage& destination, Material* material, int pass) = 0;
  virtual bool shaderSupported(const Shader& shader) = 0;

  // Images holding GPU memory of this device; told to forget it when the device goes away.
  void track(RenderImage* image) { images_.insert(image); }
  void untrack(RenderImage* image) { images_.erase(image); }

 protected:
  void forgetAllImages();

 private:
  std::set<RenderImage*> images_;
};

}  // namespace platform
