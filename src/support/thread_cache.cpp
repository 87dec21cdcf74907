#include "support/thread_cache.h"

#include <cstdlib>
#include <system_error>
#include <thread>

namespace quorvex {
namespace {

// The cache's sizes run from the smallest chunk (32 bytes, for up to 24) by 16 to 1,040 (for up to 1,032).
constexpr std::size_t kCachedSizes = 64;
constexpr std::size_t kCachedPerSize = 7;
constexpr std::size_t kSmallestRequest = 24;
constexpr std::size_t kSizeStep = 16;

}  // namespace

void take_thread_cache(std::vector<void*>& blocks) {
#if defined(__GLIBC__)
  blocks.reserve(blocks.size() + kThreadCacheBlocks);
  for (std::size_t size = 0; size < kCachedSizes; ++size) {
    for (std::size_t i = 0; i < kCachedPerSize; ++i) {
      void* block = std::malloc(kSmallestRequest + size * kSizeStep);
      asm volatile("" : : "r"(block) : "memory");  // a block made and freed unused must not be elided
      if (block != nullptr) blocks.push_back(block);
    }
  }
#else
  (void)blocks;
#endif
}

void free_past_thread_caches(std::vector<void*>& blocks) {
  if (blocks.empty()) return;
  // The thread allocates nothing before these frees: the cache a free would fill, if glibc makes one for
  // it, goes back to the arenas as the thread ends, before the join returns.
  const auto free_all = [&blocks] {
    for (void* block : blocks) std::free(block);
  };
  try {
    std::thread(free_all).join();
  } catch (const std::system_error&) {
    free_all();  // no thread to be had: freed here, into this thread's cache as far as it takes them
  }
  blocks.clear();
}

}  // namespace quorvex
