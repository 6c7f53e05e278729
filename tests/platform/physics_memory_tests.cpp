// Bullet's memory pools: blocks keep the alignment asked for, and a freed block of a size is the
// next one handed out for that size (what keeps a steady race off the heap).
#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/physics/bullet_memory.h"

using platform::useBulletMemoryPools;

namespace {

bool alignedTo(void* p, size_t a) { return reinterpret_cast<uintptr_t>(p) % a == 0; }

}  // namespace

TEST(PhysicsMemory, BlocksAreAlignedWritableAndReused) {
  ASSERT_TRUE(useBulletMemoryPools());
  struct Case {
    size_t size;
    int alignment;
  };
  // Small, pooled, the largest pooled size, past it (straight to the heap), a wider alignment.
  const Case cases[] = {{1, 16}, {100, 16}, {5000, 16}, {size_t{1} << 20, 16}, {(size_t{1} << 20) + 1, 16}, {200, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    void* p = btAlignedAlloc(c.size, c.alignment);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(alignedTo(p, static_cast<size_t>(c.alignment)));
    std::memset(p, 0xab, c.size);
    void* q = btAlignedAlloc(c.size, c.alignment);
    EXPECT_NE(p, q);
    std::memset(q, 0xcd, c.size);
    EXPECT_EQ(static_cast<unsigned char*>(p)[c.size - 1], 0xab);
    btAlignedFree(p);
    if (c.alignment == 16 && c.size <= (size_t{1} << 20)) {
      void* again = btAlignedAlloc(c.size, c.alignment);
      EXPECT_EQ(again, p) << "a freed block of the same size class is reused";
      btAlignedFree(again);
    }
    btAlignedFree(q);
  }
  btAlignedFree(nullptr);  // like free()
}
