#pragma once
// The application's own folders (data, cache, command-line configuration) hold conversations, tool
// output, snapshots and keys, so only the user may read them: every folder the application makes
// there has mode 0700 and every file mode 0600, whatever the umask, and a folder or file an older
// version left open to others is tightened when it is next used (the group's and others' bits
// taken away, the owner's left as they are). Every writer of those folders goes through these.
// They block on the file system.

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorvex {

inline constexpr std::filesystem::perms kPrivateFolderMode = std::filesystem::perms::owner_all;
inline constexpr std::filesystem::perms kPrivateFileMode =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// Creates the folder and its missing parents (each with mode 0700) and tightens the folder itself;
// the system's reason when either fails. A file system that keeps no modes leaves an existing
// folder as it is.
Status ensure_private_folder(const std::filesystem::path& folder);

// Tightens an existing folder or file (a link is left be); a missing path is no error.
Status tighten_private_folder(const std::filesystem::path& folder);
Status tighten_private_file(const std::filesystem::path& file);

// Replaces `file` with `bytes` atomically (write_file_atomic) with mode 0600, in its folder made
// private first.
Status write_private_file(const std::filesystem::path& file, std::string_view bytes);

// Appends `bytes` to `file` and flushes it (append_file_synced), a new file made with mode 0600 in
// its folder made private first; an existing file is tightened.
Status append_private_file(const std::filesystem::path& file, std::string_view bytes);

// For a file another library opens by its path (a store file SQLite opens): creates it empty with
// mode 0600 when it is missing and tightens an existing one, so that the files made beside it with
// its mode (SQLite's log and shared-memory index) are private from the start. The folder must
// exist.
Status prepare_private_file(const std::filesystem::path& file);

}  // namespace quorvex
