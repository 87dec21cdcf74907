#pragma once
// Where each byte of a rewritten text (a view) came from in the text it was made from (its source), kept as
// runs: a stretch of copied bytes, or the bytes of one inserted piece (a marker, a line break). Its size grows
// with the number of places the view differs from its source, not with the text.

#include <cstddef>
#include <vector>

namespace quorvex::tools::wire {

// The source offset of each byte of a view, and last (at position view size) the source length: entry i
// tells where view byte i came from. Positions past the last entry read as the source length.
class ViewOffsets {
 public:
  // One entry per view byte, plus the last.
  std::size_t size() const { return view_size_ + 1; }
  std::size_t back() const { return source_size_; }
  std::size_t operator[](std::size_t view_index) const;
  // Every entry, in order (for checks; a big view makes a big list).
  std::vector<std::size_t> expanded() const;

  // The view bytes that follow map to source bytes [source_start, source_start + length), one to one.
  void append_copied(std::size_t source_start, std::size_t length);
  // The `length` view bytes that follow all map to `source_offset`.
  void append_inserted(std::size_t source_offset, std::size_t length);
  // Ends the map: the source it points into is `source_size` bytes long.
  void finish(std::size_t source_size) { source_size_ = source_size; }

  // The offsets of `later`, a view of the view that `earlier` maps, pointed through `earlier` into its source.
  static ViewOffsets compose(const ViewOffsets& earlier, const ViewOffsets& later);
  // The map of a view that is its source of `size` bytes.
  static ViewOffsets identity(std::size_t size);

 private:
  struct Run {
    std::size_t view_start = 0;
    std::size_t source_start = 0;
    bool copied = true;  // copied bytes map one to one; inserted bytes all map to source_start
  };
  std::size_t run_end(std::size_t run) const;
  std::vector<Run> runs_;
  std::size_t view_size_ = 0;
  std::size_t source_size_ = 0;
};

}  // namespace quorvex::tools::wire
