#pragma once
// Heap blocks kept on free lists by size class (32 bytes up to 1 MiB, doubling): what is freed is
// handed out again for the next block of its class, so work that makes and drops the same kinds
// of things over and over (routine frames, Bullet's contact pairs) asks the heap for nothing once
// it is warm. Thread-safe. Larger blocks and wider alignments go straight to the heap.
#include <cstddef>

namespace platform {

// A block of at least `size` bytes aligned to `alignment` (16 or more), or null when the heap is out.
void* poolAllocate(std::size_t size, std::size_t alignment = 16);
// Gives back a block from poolAllocate; null is ignored.
void poolRelease(void* block);

}  // namespace platform
