#pragma once
// Whole-file reads and crash-safe writes. Error texts are the system's own
// descriptions ("No such file or directory"), of the kinds os_err gives them
// (support/os_error.h); callers add their prefixes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex {

// The file's content; fails on a read error or when it is not UTF-8 text.
Result<std::string> read_text_file(const std::filesystem::path& file);

// Replaces `file` with `bytes` so that a reader (or a crash) sees either the
// old or the new content, never a mix: writes a temporary file in the same
// folder, flushes it to disk and renames it over the target. The temporary
// file is created with the final mode from the start. Without a mode the
// mode of the file being replaced is kept (a new file gets 0666 less the
// umask). On failure the temporary file is removed and the target untouched.
Status write_file_atomic(const std::filesystem::path& file, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode = std::nullopt);

// The same inside the folder open as `folder_fd` (a descriptor that may be read, e.g. opened
// O_RDONLY | O_DIRECTORY): `name` is one component of that folder. The temporary file is created
// there with O_EXCL, flushed and renamed over `name` with renameat on the same descriptor, and
// the folder is flushed, so no path is looked up again between the checks and the write.
Status write_file_atomic_at(int folder_fd, const std::string& name, std::string_view bytes,
                            std::optional<std::filesystem::perms> mode = std::nullopt);

// Creates `file` with `bytes`; fails with "File exists", of kind
// ErrorKind::kAlreadyExists, when it exists already, so of two racing
// creators exactly one succeeds. A partly written file is removed again.
Status create_file_exclusive(const std::filesystem::path& file, std::string_view bytes,
                             std::optional<std::filesystem::perms> mode = std::nullopt);

// Appends `bytes` to `file` (created with `mode` when missing, never through a link) and flushes
// it to disk; a file made here has its folder flushed too. A crash may leave a part of `bytes` at
// the end: a reader of such a file drops an unfinished last line.
Status append_file_synced(const std::filesystem::path& file, std::string_view bytes, std::filesystem::perms mode);

// Removes the folder and everything beneath it, first giving the owner every right on each folder
// beneath (never following a link), so that what a program left unwritable (a module cache's
// read-only folders, a folder of mode 0000) goes too. A missing folder is no error.
Status remove_tree(const std::filesystem::path& folder);

}  // namespace quorvex
