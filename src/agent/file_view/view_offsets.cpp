#include "agent/file_view/view_offsets.h"

#include <algorithm>

namespace quorvex::tools::wire {

std::size_t ViewOffsets::run_end(std::size_t run) const {
  return run + 1 < runs_.size() ? runs_[run + 1].view_start : view_size_;
}

std::size_t ViewOffsets::operator[](std::size_t view_index) const {
  if (view_index >= view_size_) return source_size_;
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), view_index,
                                      [](std::size_t index, const Run& run) { return index < run.view_start; });
  const Run& run = *(after - 1);
  return run.copied ? run.source_start + (view_index - run.view_start) : run.source_start;
}

std::vector<std::size_t> ViewOffsets::expanded() const {
  std::vector<std::size_t> entries;
  entries.reserve(size());
  for (std::size_t run = 0; run < runs_.size(); ++run) {
    const Run& held = runs_[run];
    for (std::size_t i = held.view_start; i < run_end(run); ++i) {
      entries.push_back(held.copied ? held.source_start + (i - held.view_start) : held.source_start);
    }
  }
  entries.push_back(source_size_);
  return entries;
}

void ViewOffsets::append_copied(std::size_t source_start, std::size_t length) {
  if (length == 0) return;
  const bool continues = !runs_.empty() && runs_.back().copied &&
                         runs_.back().source_start + (view_size_ - runs_.back().view_start) == source_start;
  if (!continues) runs_.push_back({view_size_, source_start, true});
  view_size_ += length;
}

void ViewOffsets::append_inserted(std::size_t source_offset, std::size_t length) {
  if (length == 0) return;
  // One inserted byte maps just as one copied byte does, and so may extend a copied run.
  if (length == 1) return append_copied(source_offset, 1);
  const bool continues = !runs_.empty() && !runs_.back().copied && runs_.back().source_start == source_offset;
  if (!continues) runs_.push_back({view_size_, source_offset, false});
  view_size_ += length;
}

ViewOffsets ViewOffsets::compose(const ViewOffsets& earlier, const ViewOffsets& later) {
  ViewOffsets composed;
  for (std::size_t run = 0; run < later.runs_.size(); ++run) {
    const Run& held = later.runs_[run];
    std::size_t length = later.run_end(run) - held.view_start;
    if (!held.copied) {
      composed.append_inserted(earlier[held.source_start], length);
      continue;
    }
    // A copied stretch of the earlier view maps through the earlier runs it crosses.
    std::size_t at = held.source_start;
    while (length > 0) {
      if (at >= earlier.view_size_) {
        composed.append_inserted(earlier.source_size_, length);
        break;
      }
      const auto after = std::upper_bound(earlier.runs_.begin(), earlier.runs_.end(), at,
                                          [](std::size_t index, const Run& each) { return index < each.view_start; });
      const std::size_t index = static_cast<std::size_t>(after - earlier.runs_.begin()) - 1;
      const Run& under = earlier.runs_[index];
      const std::size_t piece = std::min(length, earlier.run_end(index) - at);
      if (under.copied) {
        composed.append_copied(under.source_start + (at - under.view_start), piece);
      } else {
        composed.append_inserted(under.source_start, piece);
      }
      at += piece;
      length -= piece;
    }
  }
  composed.finish(earlier.source_size_);
  return composed;
}

ViewOffsets ViewOffsets::identity(std::size_t size) {
  ViewOffsets offsets;
  offsets.append_copied(0, size);
  offsets.finish(size);
  return offsets;
}

}  // namespace quorvex::tools::wire
