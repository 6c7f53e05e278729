/*
 * Hands Bullet's aligned allocations to the block pool, with 16 bytes for an alignment of zero or
 * less; the function-local static sets the hooks once.
 */
#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>

#include "platform/core/block_pool.h"

namespace platform {

namespace {
void* allocate(size_t size, int alignment) { return poolAllocate(size, alignment > 0 ? static_cast<size_t>(alignment) : 16); }
}  // namespace

bool useBulletMemoryPools() {
  static const bool done = [] {
    btAlignedAllocSetCustomAligned(allocate, poolRelease);
    return true;
  }();
  return done;
}

}  // namespace platform
