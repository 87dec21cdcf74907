#pragma once
// The records an inotify descriptor hands out, split from the bytes of one read().

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvex::platform {

// One inotify record: the watch it came from (-1 for a queue overflow), its IN_* bits, the cookie
// that ties an IN_MOVED_FROM to its IN_MOVED_TO, and the entry's name inside the watched folder
// (empty for events on the folder itself).
struct InotifyRecord {
  int wd = -1;
  std::uint32_t mask = 0;
  std::uint32_t cookie = 0;
  std::string name;
};

// The whole records in `data`, in order; a truncated record at the end is left out.
std::vector<InotifyRecord> split_inotify_records(const char* data, std::size_t size);

}  // namespace quorvex::platform
