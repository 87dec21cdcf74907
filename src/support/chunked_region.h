#pragma once
// A region of memory of its own for blocks that live long together, apart from the general heap.
//
// The C library's heap gives a page back only when no block lives on it. Blocks that live for many turns,
// made among a turn's short-lived ones, each keep the page they sit on (and the free memory around them)
// from going back. A region cuts its blocks one after another out of chunks mapped for it alone, so they
// pin none of the heap's pages: a chunk goes back to the system whole as soon as no block lives in it (a
// block larger than a quarter of a chunk gets a mapping of its own), and every chunk goes when the region
// does. The space of a block freed inside a chunk that still holds others is not used again: a region
// suits blocks that mostly die together, and whoever fills it starts a new one when its chunks hold much
// more than is alive in them (mapped_bytes against live_bytes).
//
// The region's owner drops it with release(); the region itself goes when its owner has released it and
// its last block has been freed, so blocks may outlive their owner's hold. Safe from any thread.

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <vector>

namespace quorvex {

class ChunkedRegion final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kDefaultChunkBytes = 64 * 1024;

  // A new region held by the returned pointer: the last copy of it to go releases the region.
  static std::shared_ptr<ChunkedRegion> make(std::size_t chunk_bytes = kDefaultChunkBytes);

  // The bytes of the blocks alive in the region, as asked for.
  std::size_t live_bytes() const;
  // The bytes mapped for the region now: its chunks and its blocks' own mappings.
  std::size_t mapped_bytes() const;
  // How many mappings the region holds now.
  std::size_t mapping_count() const;

  ChunkedRegion(const ChunkedRegion&) = delete;
  ChunkedRegion& operator=(const ChunkedRegion&) = delete;

 private:
  struct Mapping {
    char* begin = nullptr;
    std::size_t bytes = 0;
    std::size_t live_blocks = 0;
  };

  explicit ChunkedRegion(std::size_t chunk_bytes);
  ~ChunkedRegion() override;
  void release();

  void* do_allocate(std::size_t bytes, std::size_t alignment) override;
  void do_deallocate(void* pointer, std::size_t bytes, std::size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  // The mapping that holds `pointer`; the lock is held.
  std::vector<Mapping>::iterator mapping_of(const void* pointer);
  void* map_block(std::size_t bytes, std::size_t live_blocks);

  const std::size_t chunk_bytes_;
  mutable std::mutex mutex_;
  std::vector<Mapping> mappings_;  // in address order
  char* current_ = nullptr;        // the chunk being cut, or none
  std::size_t current_used_ = 0;
  std::size_t live_bytes_ = 0;
  std::size_t live_blocks_ = 0;
  std::size_t mapped_bytes_ = 0;
  bool released_ = false;
};

}  // namespace quorvex
