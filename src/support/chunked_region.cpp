#include "support/chunked_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace quorvex {
namespace {

std::size_t page_bytes() {
  static const std::size_t bytes = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return bytes;
}

std::size_t whole_pages(std::size_t bytes) {
  const std::size_t page = page_bytes();
  return (bytes + page - 1) / page * page;
}

std::size_t aligned_up(std::size_t at, std::size_t alignment) { return (at + alignment - 1) / alignment * alignment; }

}  // namespace

std::shared_ptr<ChunkedRegion> ChunkedRegion::make(std::size_t chunk_bytes) {
  return std::shared_ptr<ChunkedRegion>(new ChunkedRegion(chunk_bytes), [](ChunkedRegion* region) { region->release(); });
}

ChunkedRegion::ChunkedRegion(std::size_t chunk_bytes) : chunk_bytes_(whole_pages(std::max<std::size_t>(chunk_bytes, 1))) {}

ChunkedRegion::~ChunkedRegion() {
  for (const Mapping& mapping : mappings_) ::munmap(mapping.begin, mapping.bytes);
}

void ChunkedRegion::release() {
  std::unique_lock lock(mutex_);
  released_ = true;
  if (live_blocks_ != 0) return;
  lock.unlock();
  delete this;
}

std::size_t ChunkedRegion::live_bytes() const {
  std::lock_guard lock(mutex_);
  return live_bytes_;
}

std::size_t ChunkedRegion::mapped_bytes() const {
  std::lock_guard lock(mutex_);
  return mapped_bytes_;
}

std::size_t ChunkedRegion::mapping_count() const {
  std::lock_guard lock(mutex_);
  return mappings_.size();
}

std::vector<ChunkedRegion::Mapping>::iterator ChunkedRegion::mapping_of(const void* pointer) {
  const char* at = static_cast<const char*>(pointer);
  auto after = std::upper_bound(mappings_.begin(), mappings_.end(), at,
                                [](const char* p, const Mapping& mapping) { return p < mapping.begin; });
  return std::prev(after);
}

void* ChunkedRegion::map_block(std::size_t bytes, std::size_t live_blocks) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* begin = static_cast<char*>(mapped);
  const Mapping mapping{begin, bytes, live_blocks};
  mappings_.insert(std::upper_bound(mappings_.begin(), mappings_.end(), begin,
                                    [](const char* p, const Mapping& m) { return p < m.begin; }),
                   mapping);
  mapped_bytes_ += bytes;
  return begin;
}

void* ChunkedRegion::do_allocate(std::size_t bytes, std::size_t alignment) {
  bytes = std::max<std::size_t>(bytes, 1);
  std::lock_guard lock(mutex_);
  void* block = nullptr;
  if (bytes > chunk_bytes_ / 4 || alignment > page_bytes()) {
    if (alignment > page_bytes()) throw std::bad_alloc();
    block = map_block(whole_pages(bytes), 1);
  } else {
    std::size_t at = aligned_up(current_used_, alignment);
    if (current_ == nullptr || at + bytes > chunk_bytes_) {
      current_ = static_cast<char*>(map_block(chunk_bytes_, 0));
      at = 0;
    }
    block = current_ + at;
    current_used_ = at + bytes;
    ++mapping_of(block)->live_blocks;
  }
  live_bytes_ += bytes;
  ++live_blocks_;
  return block;
}

void ChunkedRegion::do_deallocate(void* pointer, std::size_t bytes, std::size_t /*alignment*/) {
  bytes = std::max<std::size_t>(bytes, 1);
  std::unique_lock lock(mutex_);
  const auto mapping = mapping_of(pointer);
  if (--mapping->live_blocks == 0) {
    if (mapping->begin == current_) {
      current_used_ = 0;  // nothing lives in the chunk being cut: cut it again from its start
    } else {
      ::munmap(mapping->begin, mapping->bytes);
      mapped_bytes_ -= mapping->bytes;
      mappings_.erase(mapping);
    }
  }
  live_bytes_ -= bytes;
  --live_blocks_;
  if (!released_ || live_blocks_ != 0) return;
  lock.unlock();
  delete this;
}

}  // namespace quorvex
