#pragma once
// File work done on descriptors rather than names: reading a whole regular file, removing and
// copying folder trees, listing a folder. Every step below a folder goes through that folder's
// descriptor and never follows a symbolic link, so what jailed_folder.h opened is what is used.

#include <fcntl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paths/jailed_folder.h"
#include "support/result.h"

namespace quorvex::paths {

// The largest file that is read whole into memory.
inline constexpr std::uint64_t kMaxWholeFileReadBytes = std::uint64_t{64} << 20;  // 64 MiB

// How a file that is to be read whole is opened: a FIFO does not wait for a writer and a
// terminal does not become the controlling one, so fstat can refuse them before any read.
inline constexpr int kReadWholeFileFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// "Not a regular file: <path>".
std::string not_regular_file_error(std::string_view shown_path);

// Why a file with more than one name (hard link) is not read: a check by path cannot tell where its
// other names lie.
std::string other_links_error(std::string_view shown_path);

// The whole content of the file open as `fd`. A folder answers "Is a directory", any other kind
// of file that is not a regular file (FIFO, device, socket) "Not a regular file: <shown_path>", a
// file with other hard links other_links_error(),
// and a file larger than `limit` (also one that grows past it while it is read) "File is too
// large to read whole: <shown_path> is <size> bytes; the limit is <limit> bytes.".
Result<std::string> read_whole_regular_file(int fd, std::string_view shown_path,
                                            std::uint64_t limit = kMaxWholeFileReadBytes);

// Removes the entry `name` of the folder open as `folder`: a file or a link (never followed)
// with unlinkat, a folder with everything below it, each level opened with O_NOFOLLOW through
// its parent's descriptor. 0 on success, else the errno value.
int remove_entry_at(int folder, const std::string& name);

// Copies the entry `from_name` of `from_folder` to `to_name` in `to_folder`, which must not
// exist yet: a regular file by its content and mode, a link as a link with the same text, a
// folder with everything below it. Other kinds of files give EOPNOTSUPP. What was copied before
// a failure is left. 0 on success, else the errno value.
int copy_entry_at(int from_folder, const std::string& from_name, int to_folder, const std::string& to_name);

// One entry of a folder; a link counts as no folder.
struct FolderEntry {
  std::string name;
  bool is_folder = false;
};

// The entries of the folder open as `folder` (not "." and ".."), in the order the system gives.
Result<std::vector<FolderEntry>> read_folder_entries(UniqueFd folder);

}  // namespace quorvex::paths
