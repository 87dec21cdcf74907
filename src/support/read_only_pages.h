#pragma once
// Handing back the pages of the program's own read-only data once they have been read.
//
// The program's read-only data is mapped from its executable file: each page it reads stays in its
// resident set, together with the cached pages of the file the kernel maps around it, until the
// process ends or the system runs short of memory. Data read once and seldom again (the compressed
// files of the embedded front end, unpacked into a heap block each time one is served) can be let
// go as soon as it has been read: the kernel drops the process's mappings of those pages, and a
// later read maps them again from the file, which the page cache most often still holds.

#include <cstddef>

namespace quorvex {

// Lets go of the whole pages in [data, data + size), which must lie in the program's read-only data
// (never in writable memory, whose contents this would discard). Pages only partly inside are kept.
// Outside Linux, nothing.
void hand_back_read_only_pages(const void* data, std::size_t size);

}  // namespace quorvex
