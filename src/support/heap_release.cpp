#include "support/heap_release.h"

#include <array>
#include <cstddef>  // defines __GLIBC__ on glibc, which the header alone does not
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorvex {

#if defined(__GLIBC__)
namespace {

// Each block stays under the mapping threshold the app sets (1 MiB), so it is cut from the arena rather
// than mapped; together they pass the trim threshold it sets (4 MiB) with room to spare.
constexpr std::size_t kTopBlockBytes = 960 * 1024;
constexpr std::size_t kTopBlocks = 6;

}  // namespace
#endif

void release_thread_arena_top() {
#if defined(__GLIBC__)
  std::array<void*, kTopBlocks> blocks{};
  for (void*& block : blocks) {
    block = std::malloc(kTopBlockBytes);
    asm volatile("" : : "r"(block) : "memory");  // a block made and freed unused must not be elided
  }
  // Freed in the order cut, from the lowest up: each joins the free stretch below it, and the last, the
  // highest, joins them all to the top at once. (Freed from the top down, the top would pass the trim
  // threshold before the last free and keep that last block resident.)
  for (void* block : blocks) std::free(block);
#endif
}

void release_free_heap() {
#if defined(__GLIBC__)
  malloc_trim(0);
  release_thread_arena_top();
#endif
}

}  // namespace quorvex
