#pragma once
// Counts the heap allocations a benchmark program makes through operator new while
// `bench::countAllocations` is set. Include it in exactly one source file of the program: it
// defines the replacement operators.
#include <cstdlib>
#include <new>

namespace bench {
inline long allocations = 0;
inline bool countAllocations = false;
}  // namespace bench

// The replacements pair malloc with free; GCC cannot see that across the two operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (bench::countAllocations) ++bench::allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (bench::countAllocations) ++bench::allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
