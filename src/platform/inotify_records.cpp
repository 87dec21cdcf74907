#include "platform/inotify_records.h"

#include <sys/inotify.h>

#include <cstring>

namespace quorvex::platform {

std::vector<InotifyRecord> split_inotify_records(const char* data, std::size_t size) {
  std::vector<InotifyRecord> records;
  std::size_t offset = 0;
  while (offset + sizeof(inotify_event) <= size) {
    inotify_event header;
    std::memcpy(&header, data + offset, sizeof header);
    const std::size_t whole = sizeof header + header.len;
    if (offset + whole > size) break;
    InotifyRecord record;
    record.wd = header.wd;
    record.mask = header.mask;
    record.cookie = header.cookie;
    if (header.len > 0) {
      // The name is padded with NULs up to an aligned length.
      const char* name = data + offset + sizeof header;
      record.name.assign(name, ::strnlen(name, header.len));
    }
    records.push_back(std::move(record));
    offset += whole;
  }
  return records;
}

}  // namespace quorvex::platform
