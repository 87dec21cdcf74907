#pragma once
// Whole-file writes that never leave a half-written file behind: the bytes go
// to a temporary file in the same folder, are flushed to disk, and the
// temporary file is renamed over the target.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.h"

namespace quorvex::plugins {

// Creates missing parent folders. `mode` is the new file's permission bits.
Status write_file_atomically(const std::filesystem::path& path, std::string_view content,
                             std::filesystem::perms mode = static_cast<std::filesystem::perms>(0644));

// The whole file, or an error naming the path ("No such file or directory"
// and the like).
Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace quorvex::plugins
