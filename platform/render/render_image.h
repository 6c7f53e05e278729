#pragma once
// An image the renderer can draw into and read from: camera targets, post-processing buffers,
// accumulation images of screen effects. It belongs to whoever created it and frees its GPU memory
// when released or destroyed. With the null renderer it keeps its size and state but no pixels.
#include <cstdint>

#include "platform/core/lifetime.h"

namespace platform {

class RenderImage : public Lifetime {
 public:
  RenderImage() = default;
  RenderImage(int width, int height, int depthBits = 0);
  ~RenderImage() override;

  int width() const { return width_; }
  int height() const { return height_; }
  int depthBits() const { return depthBits_; }
  // Changing the size of a created image releases it; create() again allocates the new size.
  void setSize(int width, int height);
  void setDepthBits(int bits);

  // Allocates the image (sizes are clamped to 1..8192); true when it is usable afterwards.
  bool create();
  void release();
  bool isCreated() const { return created_; }

  // Internal: GPU handles (0 with the null renderer) and a counter bumped on every allocation.
  uint32_t texture() const { return texture_; }
  uint32_t framebuffer() const { return framebuffer_; }
  void forgetGpu();  // the GPU context went away; the handles are no longer valid

 private:
  int width_ = 256;
  int height_ = 256;
  int depthBits_ = 0;
  bool created_ = false;
  uint32_t texture_ = 0;
  uint32_t framebuffer_ = 0;
  uint32_t depthBuffer_ = 0;
};

}  // namespace platform
