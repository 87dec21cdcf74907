#include "support/chunked_region.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <string>
#include <thread>
#include <vector>

namespace quorvex {
namespace {

std::string pattern(std::size_t size, char seed) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(seed + i % 23);
  return text;
}

// Strings cut from the region keep their bytes whatever else is cut and freed beside them; a chunk goes
// back as soon as nothing lives in it, a block too large for a chunk has a mapping of its own that goes
// with it, and the region's last mapping goes with its last block, before or after its owner lets go.
TEST(ChunkedRegionTest, KeepsItsTextsIntactAndGivesItsChunksBackWhole) {
  constexpr std::size_t kChunk = 16 * 1024;
  struct Case {
    const char* what;
    std::vector<std::size_t> sizes;  // of the strings cut, in order
    std::size_t mappings;            // the region's mappings once every string is cut
  };
  for (const Case& c : std::vector<Case>{
           {"small texts fill one chunk after another", std::vector<std::size_t>(40, 1000), 3},
           {"a text past a quarter of a chunk maps on its own", {100, kChunk / 4 + 1, 100}, 2},
           {"a text larger than a chunk", {3 * kChunk + 5}, 1},
           {"texts of every size", {17, 4096, 9000, 33, 60000, 16, 2000, 2000, 2000, 2000, 2000, 2000, 2000}, 4},
       }) {
    SCOPED_TRACE(c.what);
    for (const bool owner_first : {false, true}) {
      SCOPED_TRACE(owner_first ? "the owner lets go first" : "the texts go first");
      std::shared_ptr<ChunkedRegion> region = ChunkedRegion::make(kChunk);
      std::vector<std::pmr::string> texts;
      texts.reserve(c.sizes.size());
      std::size_t bytes = 0;
      for (std::size_t i = 0; i < c.sizes.size(); ++i) {
        texts.emplace_back(pattern(c.sizes[i], static_cast<char>('a' + i % 7)), region.get());
        bytes += c.sizes[i] + 1;  // and its terminating zero
      }
      EXPECT_EQ(region->mapping_count(), c.mappings);
      EXPECT_GE(region->live_bytes(), bytes);
      EXPECT_LE(region->live_bytes(), bytes + texts.size() * 16);  // the strings' own rounding
      for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(std::string_view(texts[i]), pattern(c.sizes[i], static_cast<char>('a' + i % 7))) << "text " << i;
      }
      // Every other text freed: the others keep their bytes.
      for (std::size_t i = 0; i < texts.size(); i += 2) texts[i] = std::pmr::string(region.get());
      for (std::size_t i = 1; i < texts.size(); i += 2) {
        EXPECT_EQ(std::string_view(texts[i]), pattern(c.sizes[i], static_cast<char>('a' + i % 7))) << "text " << i;
      }
      std::weak_ptr<ChunkedRegion> watch = region;
      if (owner_first) {
        const ChunkedRegion* alive = region.get();
        region.reset();
        EXPECT_TRUE(watch.expired());
        for (std::size_t i = 1; i < texts.size(); i += 2) {
          EXPECT_EQ(std::string_view(texts[i]), pattern(c.sizes[i], static_cast<char>('a' + i % 7))) << "text " << i;
        }
        EXPECT_GT(alive->live_bytes(), 0u) << "the region stays while a text lives in it";
        texts.clear();  // the last text frees the region and its mappings
      } else {
        texts.clear();
        EXPECT_EQ(region->live_bytes(), 0u);
        EXPECT_LE(region->mapping_count(), 1u) << "only the chunk being cut stays";
        EXPECT_LE(region->mapped_bytes(), kChunk);
      }
    }
  }
}

// A chunk that still holds a text stays; the chunk goes once its last text does, and the region keeps
// mapping no more than what lives in it and the chunk it cuts from.
TEST(ChunkedRegionTest, AChunkGoesWithItsLastText) {
  constexpr std::size_t kChunk = 8 * 1024;
  std::shared_ptr<ChunkedRegion> region = ChunkedRegion::make(kChunk);
  std::vector<std::pmr::string> first;
  for (int i = 0; i < 5; ++i) first.emplace_back(pattern(1500, 'k'), region.get());  // fills the first chunk
  std::pmr::string later(pattern(1500, 'm'), region.get());                           // in a second chunk
  ASSERT_EQ(region->mapping_count(), 2u);
  first.pop_back();
  first.erase(first.begin());
  EXPECT_EQ(region->mapping_count(), 2u) << "the first chunk still holds texts";
  first.clear();
  EXPECT_EQ(region->mapping_count(), 1u) << "the first chunk went with its last text";
  EXPECT_EQ(region->mapped_bytes(), kChunk);
  EXPECT_EQ(std::string_view(later), pattern(1500, 'm'));
}

// Texts cut and freed on many threads at once, some outliving their owner's hold, keep their bytes.
TEST(ChunkedRegionTest, TextsCutAndFreedOnManyThreadsKeepTheirBytes) {
  std::shared_ptr<ChunkedRegion> region = ChunkedRegion::make(4096);
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t, region] {
      std::vector<std::pmr::string> mine;
      for (int i = 0; i < 2000; ++i) {
        mine.emplace_back(pattern(static_cast<std::size_t>(1 + (i * 37 + t) % 1500), static_cast<char>('a' + t)),
                          region.get());
        if (i % 3 == 0) mine.erase(mine.begin() + (i * 7) % static_cast<int>(mine.size()));
      }
      for (const std::pmr::string& text : mine) {
        if (std::string_view(text) != pattern(text.size(), static_cast<char>('a' + t))) ++failures[t];
      }
    });
  }
  region.reset();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(8, 0));
}

}  // namespace
}  // namespace quorvex
