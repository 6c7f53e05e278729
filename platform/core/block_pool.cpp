/*
 * Puts a 16-byte header in front of each block it hands out; release reads that header to choose
 * between the free list of the block's size class and the heap. One mutex guards all the lists.
 * Class blocks are not returned to the heap, so the memory held follows each class's peak use.
 */
#include "platform/core/block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

constexpr size_t kHeader = 16;  // keeps a 16-byte alignment for what follows it
constexpr int kClasses = 16;    // blocks of 32 bytes up to 1 MiB
constexpr int32_t kDirect = -1;

// Overlays the user's bytes of a free block and leaves the header before them intact, so a block
// taken off a list needs no new header.
struct FreeBlock {
  FreeBlock* next;
};

struct Pools {
  std::mutex lock;
  FreeBlock* free[kClasses] = {};
};

// Never destroyed: blocks held by statics may be given back during exit.
Pools& pools() {
  static Pools* p = new Pools;
  return *p;
}

// Sizes 0 to 32 give class 0 and 33 gives class 1 (64 bytes); anything above 1 MiB gives kDirect.
int sizeClass(size_t bytes) {
  size_t c = 32;
  for (int i = 0; i < kClasses; ++i, c <<= 1)
    if (bytes <= c) return i;
  return kDirect;
}

size_t classBytes(int cls) { return size_t{32} << cls; }

struct Header {
  int32_t cls;
  int32_t pad;
  void* raw;  // the heap block of a direct allocation
};
static_assert(sizeof(Header) <= kHeader);

Header* headerOf(void* user) { return reinterpret_cast<Header*>(static_cast<char*>(user) - kHeader); }

}  // namespace

void* poolAllocate(size_t size, size_t alignment) {
  const size_t align = alignment > 16 ? alignment : 16;
  const int cls = align == 16 ? sizeClass(size) : kDirect;
  if (cls != kDirect) {
    Pools& p = pools();
    {
      std::lock_guard<std::mutex> guard(p.lock);
      if (FreeBlock* b = p.free[cls]) {
        p.free[cls] = b->next;
        return b;
      }
    }
    char* raw = static_cast<char*>(std::malloc(kHeader + classBytes(cls)));
    if (!raw) return nullptr;
    void* user = raw + kHeader;
    *headerOf(user) = {cls, 0, raw};
    return user;
  }
  char* raw = static_cast<char*>(std::malloc(size + align + kHeader));
  if (!raw) return nullptr;
  // Rounds up to the alignment, a power of two, leaving room for the header: raw 0x1010 with align
  // 64 gives 0x1040, header at 0x1030.
  uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + kHeader + align - 1) & ~(static_cast<uintptr_t>(align) - 1);
  void* user = reinterpret_cast<void*>(at);
  *headerOf(user) = {kDirect, 0, raw};
  return user;
}

void poolRelease(void* user) {
  if (!user) return;
  Header* h = headerOf(user);
  if (h->cls == kDirect) {
    std::free(h->raw);
    return;
  }
  Pools& p = pools();
  std::lock_guard<std::mutex> guard(p.lock);
  auto* b = static_cast<FreeBlock*>(user);
  b->next = p.free[h->cls];
  p.free[h->cls] = b;
}

}  // namespace platform
