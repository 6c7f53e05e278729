/*
 * Manages the size and GPU handles of a drawable image, and holds the current device pointer that
 * images allocate from. create() allocates and registers the image with the device; release()
 * undoes both, and a change of size or depth goes through release() first. When the device goes
 * away, forgetAllImages() makes its images drop their handles without freeing them.
 */
#include "platform/render/render_image.h"

#include <algorithm>

#include "platform/render/render_device.h"

namespace platform {

namespace {
RenderDevice* g_device = nullptr;
int clampSize(int v) { return std::clamp(v, 1, 8192); }
}  // namespace

RenderDevice* RenderDevice::current() { return g_device; }
void RenderDevice::setCurrent(RenderDevice* device) { g_device = device; }

void RenderDevice::forgetAllImages() {
  // Iterates over a copy, so changes to images_ during the loop cannot disturb it.
  auto images = images_;
  images_.clear();
  for (RenderImage* image : images) image->forgetGpu();
}

RenderImage::RenderImage(int width, int height, int depthBits)
    : width_(clampSize(width)), height_(clampSize(height)), depthBits_(std::max(0, depthBits)) {}

RenderImage::~RenderImage() { release(); }

void RenderImage::setSize(int width, int height) {
  width = clampSize(width);
  height = clampSize(height);
  // Compared after clamping: asking for 9000 on an image already 8192 wide releases nothing.
  if (width == width_ && height == height_) return;
  release();
  width_ = width;
  height_ = height;
}

void RenderImage::setDepthBits(int bits) {
  bits = std::max(0, bits);
  if (bits == depthBits_) return;
  release();
  depthBits_ = bits;
}

bool RenderImage::create() {
  if (created_) return true;
  if (RenderDevice* d = RenderDevice::current()) {
    GpuImage g;
    if (!d->allocateImage(width_, height_, depthBits_, g)) return false;
    texture_ = g.texture;
    framebuffer_ = g.framebuffer;
    depthBuffer_ = g.depth;
    d->track(this);
  }
  // Reached without a device too; the image then counts as created with all handles 0.
  created_ = true;
  return true;
}

void RenderImage::release() {
  if (!created_) return;
  // A zero texture means no device allocated this image, so there is nothing to untrack or free.
  if (RenderDevice* d = RenderDevice::current(); d && texture_) {
    d->untrack(this);
    d->freeImage(GpuImage{texture_, framebuffer_, depthBuffer_});
  }
  texture_ = framebuffer_ = depthBuffer_ = 0;
  created_ = false;
}

void RenderImage::forgetGpu() {
  texture_ = framebuffer_ = depthBuffer_ = 0;
  created_ = false;
}

}  // namespace platform
