#include "support/heap.h"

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

void set_heap_limits() {
#if defined(__GLIBC__)
  // glibc keeps what a thread frees in that thread's own arena, one per pool thread: after large
  // reads on the blocking pool the process held many arenas of free memory. Two arenas keep it
  // reused across the pool. One would keep a long chat's host lower still, but every thread of a
  // parallel walk then waits on its lock: measured in bench/README.md ("A kept message a few
  // pointers wide; the arenas limited from the start").
  mallopt(M_ARENA_MAX, 2);
  // A fixed threshold: blocks of 1 MiB and more (a long thread's answer text and the steps of its
  // growth) are mapped and given back whole when freed. Left to itself, glibc raises the threshold to
  // the largest block freed so far, and every later answer was cut out of the arenas, which kept its
  // pieces resident between loads.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Setting the threshold above also fixes the trim threshold at glibc's 128 KiB: every free that left
  // more than that at an arena's top gave it back, and the next round of a turn (its request body, its
  // stream's pieces, its answer, each a few hundred KiB) took it again, a page fault for every page.
  // A turn's free memory goes back when it ends (release_free_heap), so the top may keep more.
  mallopt(M_TRIM_THRESHOLD, 4 << 20);
#endif
}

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
