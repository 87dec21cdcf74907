#include "support/heap.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testing/fresh_process.h"

namespace quorvex {
namespace {

std::size_t page_bytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

// How many pages of [begin, end) are resident; a page no longer mapped counts as not resident.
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

struct Burst {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

// A burst of short-lived blocks written and freed again, as a turn leaves them: what it spanned.
Burst write_and_free_burst(std::size_t block_bytes, std::size_t blocks) {
  std::vector<char*> made;
  made.reserve(blocks);
  Burst burst{UINTPTR_MAX, 0};
  for (std::size_t i = 0; i < blocks; ++i) {
    char* block = static_cast<char*>(std::malloc(block_bytes));
    std::memset(block, static_cast<int>('a' + i % 26), block_bytes);
    made.push_back(block);
    burst.begin = std::min(burst.begin, reinterpret_cast<std::uintptr_t>(block));
    burst.end = std::max(burst.end, reinterpret_cast<std::uintptr_t>(block) + block_bytes);
  }
  // Freed from the lowest up, so the last free joins them all to the top (past the few small ones the
  // thread's cache keeps).
  for (char* block : made) std::free(block);
  return burst;
}

// A burst on a thread of its own (so in an arena of that thread's) that ends below the trim threshold
// leaves the arena's top resident through malloc_trim; the free heap's release gives it back, on the
// thread itself and by release_free_heap, and an arena used again afterwards serves its blocks as before.
TEST(HeapReleaseTest, GivesBackTheFreeTopOfAThreadsArenaThatATrimLeaves) {
  // Measured in a process of its own: in one that ran other tests first, the thread may take an
  // arena whose top holds blocks those tests left alive.
  quorvex::testing::expect_in_fresh_process([] {
    std::string seen;
    // The allocator's limits the app sets at its start.
    if (mallopt(M_MMAP_THRESHOLD, 1 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 4 << 20) != 1) {
      return std::string("the allocator refused its limits");
    }
    struct Case {
      const char* what;
      std::size_t block_bytes;
      std::size_t blocks;
      bool whole_release;  // release_free_heap, else release_thread_arena_top alone
    };
    for (const Case& c : std::vector<Case>{
             {"3 MiB in 32 KiB blocks, the whole release", 32 * 1024, 96, true},
             {"3 MiB in 32 KiB blocks, the top alone", 32 * 1024, 96, false},
             {"2 MiB in blocks of 200 bytes", 200, 10 * 1024, true},
             {"3.5 MiB in 512 KiB blocks", 512 * 1024, 7, false},
         }) {
      std::size_t after_trim = 0;
      std::size_t after_release = 0;
      std::size_t burst_pages = 0;
      std::string reused;
      std::thread([&] {
        const Burst burst = write_and_free_burst(c.block_bytes, c.blocks);
        burst_pages = (burst.end - burst.begin) / page_bytes();
        malloc_trim(0);
        after_trim = resident_pages(burst.begin, burst.end);
        if (c.whole_release) {
          release_free_heap();
        } else {
          release_thread_arena_top();
        }
        after_release = resident_pages(burst.begin, burst.end);
        std::string text(c.block_bytes * c.blocks / 2, 'x');
        text.back() = 'y';
        reused = text.substr(text.size() - 2);
      }).join();
      const std::string at = std::string(c.what) + ": ";
      // The trim leaves the top: most of the burst's pages stay resident.
      if (after_trim <= burst_pages / 2) seen += at + "a trim alone gave the top back\n";
      // The release gives it back, but for the few pages the arena keeps above its highest block.
      if (after_release >= 160 * 1024 / page_bytes()) {
        seen += at + std::to_string(after_release) + " of " + std::to_string(burst_pages) + " pages stayed\n";
      }
      if (reused != "xy") seen += at + "the arena used again served \"" + reused + "\"\n";
    }
    return seen;
  });
}

}  // namespace
}  // namespace quorvex
