#include "support/thread_cache.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/heap_release.h"

namespace quorvex {
namespace {

std::size_t page_bytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// How many pages of [begin, end) are resident.
std::size_t resident_pages(std::uintptr_t begin, std::uintptr_t end) {
  const std::size_t page = page_bytes();
  begin = begin / page * page;
  std::size_t resident = 0;
  for (std::uintptr_t at = begin; at < end; at += page) {
    unsigned char in_core = 0;
    if (::mincore(reinterpret_cast<void*>(at), page, &in_core) == 0 && (in_core & 1) != 0) ++resident;
  }
  return resident;
}

// Rounds of one block of each size a thread's cache keeps (24 to 1,032 bytes by 16), written, as a
// turn's small records are: about 34 KiB, nine pages, a round.
struct SmallBlocks {
  static constexpr std::size_t kSizes = 64;
  std::vector<char*> blocks;  // made before the burst, so that it lies below it
  std::uintptr_t begin = UINTPTR_MAX;
  std::uintptr_t end = 0;

  explicit SmallBlocks(std::size_t count) {
    blocks.reserve(count * kSizes);
    for (std::size_t r = 0; r < count; ++r) {
      for (std::size_t size = 0; size < kSizes; ++size) {
        const std::size_t bytes = 24 + 16 * size;
        char* block = static_cast<char*>(std::malloc(bytes));
        std::memset(block, 'a' + static_cast<int>(r % 26), bytes);
        blocks.push_back(block);
        begin = std::min(begin, reinterpret_cast<std::uintptr_t>(block));
        end = std::max(end, reinterpret_cast<std::uintptr_t>(block) + bytes);
      }
    }
  }
};

// The pages a thread's cache pins after a burst: the thread frees seven rounds spread over the burst
// first (its cache takes them all: seven of each size), the rest go to the arena's bins from a thread
// with no cache. A trim leaves every page of those seven rounds resident; once the thread has taken its
// cache out and the blocks are freed past every cache, the trim gives them back.
TEST(ThreadCacheTest, ATrimGivesBackThePagesAThreadsCachedBlocksHeldOnceTheyAreTakenOut) {
  ASSERT_EQ(mallopt(M_MMAP_THRESHOLD, 1 << 20), 1);
  ASSERT_EQ(mallopt(M_TRIM_THRESHOLD, 4 << 20), 1);
  constexpr std::size_t kRounds = 112;  // about 3.7 MiB
  constexpr std::size_t kCachedRounds = 7;
  std::size_t burst_pages = 0;
  std::size_t after_trim = 0;
  std::size_t after_release = 0;
  std::thread([&] {
    SmallBlocks burst(kRounds);
    // A live block above the burst, so that what the trim gives back is the burst's inside pages, not
    // an arena's top.
    void* above = std::malloc(64 * 1024);
    std::memset(above, 'z', 64 * 1024);
    burst_pages = (burst.end - burst.begin) / page_bytes();
    // This thread's cache was emptied first, so the seven rounds' blocks are all that it holds.
    std::vector<void*> taken;
    taken.reserve(kThreadCacheBlocks);
    take_thread_cache(taken);
    free_past_thread_caches(taken);
    std::vector<void*> rest;
    rest.reserve(kRounds * SmallBlocks::kSizes);
    for (std::size_t r = 0; r < kRounds; ++r) {
      const bool cached = r % (kRounds / kCachedRounds) == kRounds / kCachedRounds / 2;
      for (std::size_t size = 0; size < SmallBlocks::kSizes; ++size) {
        char* block = burst.blocks[r * SmallBlocks::kSizes + size];
        if (cached) {
          std::free(block);
        } else {
          rest.push_back(block);
        }
      }
    }
    free_past_thread_caches(rest);
    malloc_trim(0);
    after_trim = resident_pages(burst.begin, burst.end);
    take_thread_cache(taken);
    free_past_thread_caches(taken);
    malloc_trim(0);
    after_release = resident_pages(burst.begin, burst.end);
    std::free(above);
  }).join();
  // Seven rounds of about nine pages each stay resident through a trim: the cache holds them.
  EXPECT_GE(after_trim, 7 * 8) << "of " << burst_pages << " pages";
  // Taken out and freed past the caches, all but a few go back.
  EXPECT_LE(after_release, 12u) << after_trim << " resident after the trim, of " << burst_pages << " pages";
}

}  // namespace
}  // namespace quorvex
